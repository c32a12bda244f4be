/*
 * Plays the object's audio source on press and stops it on release; without one, nothing happens.
 */
#include "gameplay/Horn.h"

#include "engine/audio/Source.h"
#include "engine/core/GameObject.h"

namespace sky {

void Horn::OnPointerDown() {
    if (Source* s = gameObject().GetComponent<Source>()) s->Play();
}

void Horn::OnPointerUp() {
    if (Source* s = gameObject().GetComponent<Source>()) s->Stop();
}

}  // namespace sky
