/*
 * Converts between calendar dates, 100 ns tick counts and text, and does the arithmetic on spans
 * and date-times. A DateTime counts ticks of its local wall clock from 0001-01-01 and keeps the
 * offset beside them, so UTC is derived by subtracting that offset. Parsing checks the layout of
 * the text and hands the numbers to FromParts, which checks the ranges and builds the ticks
 * through DaysFromCivil; printing goes back through CivilFromDays. Arithmetic saturates and then
 * clamps to 0..kMaxTicks, so the field getters can divide without handling negative ticks.
 */
#include "engine/time/DateTime.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace sky {
namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// A sum overflows only when both operands have the same sign, so the sign of b alone tells which
// end was passed.
int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kInt64Max : kInt64Min;
    return r;
}

// A difference overflows only when the signs differ: subtracting a negative b runs past the top, a
// positive b past the bottom.
int64_t SaturatingSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kInt64Max : kInt64Min;
    return r;
}

TimeSpan FromUnits(double value, double ticksPerUnit) {
    // NaN fails both range comparisons below and would reach the integer cast, which is undefined
    // for it.
    if (std::isnan(value)) return TimeSpan();
    double ticks = std::round(value * ticksPerUnit);
    // 2^63 itself is not representable as int64; stay just inside.
    if (ticks >= 9.2233720368547748e18) return TimeSpan(kInt64Max);
    if (ticks <= -9.2233720368547748e18) return TimeSpan(kInt64Min);
    return TimeSpan(static_cast<int64_t>(ticks));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 0001-01-01 to the given date (valid fields assumed).
int64_t DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, so the leap day falls at the end of a year; January and
    // February belong to the year before.
    int64_t yy = y - (m <= 2 ? 1 : 0);
    int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    int64_t yoe = yy - era * 400;
    // Day within the March-based year. March to July, and again August to December, take 153 days
    // per five months, which the integer division spreads correctly: for May the month index is 2
    // and (153 * 2 + 2) / 5 = 61, the days of March and April.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days. For 1970-01-01, era 4 and day-of-era 135080 give 719468, so
    // this is 0 there.
    int64_t fromEpoch1970 = era * 146097 + doe - 719468;
    return fromEpoch1970 + 719162;  // 0001-01-01 is 719162 days before 1970-01-01
}

struct Civil {
    int year, month, day;
};

// Inverse of DaysFromCivil. The two constants shift the start to 0000-03-01, so day 0 becomes 306,
// the place of 1 January in a March-based year.
Civil CivilFromDays(int64_t daysFrom0001) {
    int64_t z = daysFrom0001 - 719162 + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Month index 0 is March, so 10 and 11 are January and February, which the return line moves
    // into the next calendar year.
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

constexpr int64_t kUnixEpochTicks = 719162LL * TimeSpan::kTicksPerDay;

// Reads exactly `count` ASCII digits at `pos`.
bool Digits(std::string_view s, size_t pos, size_t count, int64_t& out) {
    // Checks pos first because the unsigned subtraction would wrap if pos lay past the end. On
    // failure, out is left untouched.
    if (pos > s.size() || s.size() - pos < count) return false;
    int64_t v = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// False past the end, which lets Parse probe positions without checking the length first.
bool At(std::string_view s, size_t pos, char c) { return pos < s.size() && s[pos] == c; }

}  // namespace

// ---- TimeSpan -------------------------------------------------------------------------------

TimeSpan TimeSpan::FromDays(double d) { return FromUnits(d, static_cast<double>(kTicksPerDay)); }
TimeSpan TimeSpan::FromHours(double h) { return FromUnits(h, static_cast<double>(kTicksPerHour)); }
TimeSpan TimeSpan::FromMinutes(double m) { return FromUnits(m, static_cast<double>(kTicksPerMinute)); }
TimeSpan TimeSpan::FromSeconds(double s) { return FromUnits(s, static_cast<double>(kTicksPerSecond)); }
TimeSpan TimeSpan::FromMilliseconds(double ms) { return FromUnits(ms, static_cast<double>(kTicksPerMillisecond)); }

TimeSpan TimeSpan::operator+(TimeSpan o) const { return TimeSpan(SaturatingAdd(ticks_, o.ticks_)); }
TimeSpan TimeSpan::operator-(TimeSpan o) const { return TimeSpan(SaturatingSub(ticks_, o.ticks_)); }
// The most negative count has no positive counterpart, so it becomes the maximum, one tick short.
TimeSpan TimeSpan::operator-() const { return TimeSpan(ticks_ == kInt64Min ? kInt64Max : -ticks_); }

std::string TimeSpan::ToString() const {
    // Work on the magnitude in unsigned so the most negative span prints too.
    bool negative = ticks_ < 0;
    uint64_t t = negative ? 0 - static_cast<uint64_t>(ticks_) : static_cast<uint64_t>(ticks_);
    uint64_t days = t / kTicksPerDay;
    unsigned hours = static_cast<unsigned>(t / kTicksPerHour % 24);
    unsigned minutes = static_cast<unsigned>(t / kTicksPerMinute % 60);
    unsigned seconds = static_cast<unsigned>(t / kTicksPerSecond % 60);
    unsigned fraction = static_cast<unsigned>(t % kTicksPerSecond);
    char buf[64];
    int n = 0;
    if (negative) buf[n++] = '-';
    if (days > 0) n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%llu.", static_cast<unsigned long long>(days));
    n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%02u:%02u:%02u", hours, minutes, seconds);
    if (fraction > 0) std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%07u", fraction);
    return buf;
}

// ---- DateTime -------------------------------------------------------------------------------

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int64_t fractionTicks, int offsetMinutes, Zone zone) {
    // The month is tested before DaysInMonth runs, so short-circuiting keeps a bad month away from
    // its table.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    if (fractionTicks < 0 || fractionTicks >= TimeSpan::kTicksPerSecond) return std::nullopt;
    // Utc and Floating values carry offset 0, so UtcTicks() equals their ticks and Identical() is
    // not misled by a stray argument.
    if (zone != Zone::Offset) offsetMinutes = 0;
    if (offsetMinutes < -kMaxOffsetMinutes || offsetMinutes > kMaxOffsetMinutes) return std::nullopt;
    int64_t ticks = DaysFromCivil(year, month, day) * TimeSpan::kTicksPerDay + hour * TimeSpan::kTicksPerHour +
                    minute * TimeSpan::kTicksPerMinute + second * TimeSpan::kTicksPerSecond + fractionTicks;
    return DateTime(ticks, offsetMinutes, zone);
}

DateTime DateTime::FromUnixTicks(int64_t unixTicks, int offsetMinutes) {
    if (offsetMinutes < -kMaxOffsetMinutes) offsetMinutes = -kMaxOffsetMinutes;
    if (offsetMinutes > kMaxOffsetMinutes) offsetMinutes = kMaxOffsetMinutes;
    // Both additions saturate, so extreme inputs end up at the calendar limits below instead of
    // wrapping.
    int64_t local = SaturatingAdd(SaturatingAdd(unixTicks, kUnixEpochTicks),
                                  static_cast<int64_t>(offsetMinutes) * TimeSpan::kTicksPerMinute);
    if (local < 0) local = 0;
    if (local > kMaxTicks) local = kMaxTicks;
    return DateTime(local, offsetMinutes, Zone::Offset);
}

int DateTime::Year() const { return CivilFromDays(ticks_ / TimeSpan::kTicksPerDay).year; }
int DateTime::Month() const { return CivilFromDays(ticks_ / TimeSpan::kTicksPerDay).month; }
int DateTime::Day() const { return CivilFromDays(ticks_ / TimeSpan::kTicksPerDay).day; }
int DateTime::Hour() const { return static_cast<int>(ticks_ / TimeSpan::kTicksPerHour % 24); }
int DateTime::Minute() const { return static_cast<int>(ticks_ / TimeSpan::kTicksPerMinute % 60); }
int DateTime::Second() const { return static_cast<int>(ticks_ / TimeSpan::kTicksPerSecond % 60); }
int64_t DateTime::FractionTicks() const { return ticks_ % TimeSpan::kTicksPerSecond; }

DateTime DateTime::ToOffset(int minutes) const {
    if (minutes < -kMaxOffsetMinutes) minutes = -kMaxOffsetMinutes;
    if (minutes > kMaxOffsetMinutes) minutes = kMaxOffsetMinutes;
    // A Floating value has no known instant to convert: 10:00 taken to +60 stays 10:00, whereas
    // 09:00Z becomes 10:00+01:00.
    if (zone_ == Zone::Floating) return DateTime(ticks_, minutes, Zone::Offset);
    int64_t local = UtcTicks() + static_cast<int64_t>(minutes) * TimeSpan::kTicksPerMinute;
    if (local < 0) local = 0;
    if (local > kMaxTicks) local = kMaxTicks;
    return DateTime(local, minutes, Zone::Offset);
}

DateTime DateTime::operator+(TimeSpan s) const {
    int64_t t = SaturatingAdd(ticks_, s.Ticks());
    if (t < 0) t = 0;
    if (t > kMaxTicks) t = kMaxTicks;
    return DateTime(t, offsetMinutes_, zone_);
}

// Negating the most negative span loses one tick, but the sum is clamped to kMaxTicks either way.
DateTime DateTime::operator-(TimeSpan s) const { return *this + (-s); }

// One Floating side is enough to compare wall clocks: Floating 10:00 minus 10:00+01:00 is zero,
// while minus 09:00Z it is one hour.
TimeSpan DateTime::operator-(const DateTime& other) const {
    // Both values lie within the calendar, so neither difference can overflow.
    if (zone_ == Zone::Floating || other.zone_ == Zone::Floating) return TimeSpan(ticks_ - other.ticks_);
    return TimeSpan(UtcTicks() - other.UtcTicks());
}

std::string DateTime::ToRoundTrip() const {
    Civil c = CivilFromDays(ticks_ / TimeSpan::kTicksPerDay);
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", c.year, c.month, c.day, Hour(),
                          Minute(), Second(), static_cast<long long>(FractionTicks()));
    if (zone_ == Zone::Utc) {
        std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "Z");
    } else if (zone_ == Zone::Offset) {
        // The sign is printed separately, so -90 gives "-01:30" rather than a minus on both parts.
        // Offset 0 prints "+00:00", not "Z", which keeps the zone through a round trip.
        int m = offsetMinutes_ < 0 ? -offsetMinutes_ : offsetMinutes_;
        std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%c%02d:%02d", offsetMinutes_ < 0 ? '-' : '+',
                      m / 60, m % 60);
    }
    return buf;
}

std::optional<DateTime> DateTime::ParseRoundTrip(std::string_view text) { return Parse(text, true); }
std::optional<DateTime> DateTime::ParseIso(std::string_view text) { return Parse(text, false); }

std::optional<DateTime> DateTime::Parse(std::string_view s, bool strict) {
    int64_t year, month, day, hour, minute, second = 0, fraction = 0;
    size_t p = 0;
    if (!Digits(s, 0, 4, year) || !At(s, 4, '-') || !Digits(s, 5, 2, month) || !At(s, 7, '-') ||
        !Digits(s, 8, 2, day))
        return std::nullopt;
    p = 10;
    if (!(At(s, p, 'T') || (!strict && At(s, p, ' ')))) return std::nullopt;
    ++p;
    if (!Digits(s, p, 2, hour) || !At(s, p + 2, ':') || !Digits(s, p + 3, 2, minute)) return std::nullopt;
    p += 5;
    if (At(s, p, ':')) {
        if (!Digits(s, p + 1, 2, second)) return std::nullopt;
        p += 3;
        if (At(s, p, '.')) {
            ++p;
            size_t digits = 0;
            while (p + digits < s.size() && s[p + digits] >= '0' && s[p + digits] <= '9') ++digits;
            // More than seven digits would be finer than a tick, so they are rejected rather than
            // rounded.
            if (digits == 0 || digits > 7 || (strict && digits != 7)) return std::nullopt;
            Digits(s, p, digits, fraction);
            // Scales a short fraction to ticks: ".5" reads as 5 and becomes 5000000.
            for (size_t i = digits; i < 7; ++i) fraction *= 10;
            p += digits;
        } else if (strict) {
            return std::nullopt;
        }
    } else if (strict) {
        return std::nullopt;
    }

    Zone zone = Zone::Floating;
    int offset = 0;
    if (p == s.size()) {
        zone = Zone::Floating;
    } else if (s[p] == 'Z' && p + 1 == s.size()) {
        zone = Zone::Utc;
    } else if ((s[p] == '+' || s[p] == '-') && s.size() - p == 6) {
        int64_t oh, om;
        if (!Digits(s, p + 1, 2, oh) || !At(s, p + 3, ':') || !Digits(s, p + 4, 2, om)) return std::nullopt;
        // FromParts sees only the total, where "+01:75" would pass as 135 minutes. Too large an
        // hour part is left to its limit of 840.
        if (om > 59) return std::nullopt;
        offset = static_cast<int>(oh * 60 + om) * (s[p] == '-' ? -1 : 1);
        zone = Zone::Offset;
    } else {
        return std::nullopt;
    }
    return FromParts(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                     static_cast<int>(minute), static_cast<int>(second), fraction, offset, zone);
}

}  // namespace sky
