// 'K' frames: a key picks one of the choices at once.
#pragma once

void RunKeyChoiceFrame();
