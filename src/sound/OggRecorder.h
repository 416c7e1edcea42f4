/*
 * Lets the sound module make a recorder without seeing its encoder.
 */
#pragma once

#include "devices/SoundKit.h"

std::unique_ptr<Sound::CallRecorder> makeOggRecorder(QIODevice *pcm);
