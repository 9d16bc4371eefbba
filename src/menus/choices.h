// Choice entries and branching, shared by the three menu frame types.
#pragma once

void CarryOutChoice();
void TakeChoice();
