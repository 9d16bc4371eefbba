// Placeholder until the toolkit lands.
int main() { return 0; }
