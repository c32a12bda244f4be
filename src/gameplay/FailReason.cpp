/*
 * Registers the hazard's message as a reflected field named "message".
 */
#include "gameplay/FailReason.h"

namespace sky {

void FailReason::Reflect(TypeBuilder<FailReason>& t) { t.Field("message", &FailReason::message); }

}  // namespace sky
