// 'K' frames: a key picks one of the choices at once.
#pragma once
#include <cstdint>

#include "pc/key_pair.h"
#include "state/outcome.h"

struct Context;

// The code a key is compared with: upper-cased, an extended key as its scan
// code + 128 (F1 = 187).
uint8_t KeyChoiceCode(uint8_t ch, uint8_t scan);
// The pair a key that picks no entry is handed on as: an extended key as
// (0, scan), a typed character above 128 as (0, 0), any other as (ch, 0).
using KeyChoicePair = pc::KeyStroke;
KeyChoicePair KeyChoiceHandOver(uint8_t ch, uint8_t scan);

// Hands back how the frame ended: kGoOn after a choice without stayFlag
// (the frame loop then ends, ChooseNext), kStopSection or more otherwise.
Outcome RunKeyChoiceFrame(Context& cx);
