// Tunes, typed text and frame signals.
#pragma once

void PlayTune();
void TypeFrameText();
void PlayFrameSignal();
