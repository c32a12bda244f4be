/*
 * Names the conditions a calendar day's tile can be in.
 */
#pragma once

namespace sky {

enum class DailyRewardState { UNCLAIMED_AVAILABLE = 0, UNCLAIMED_UNAVAILABLE = 1, CLAIMED = 2 };

}  // namespace sky
