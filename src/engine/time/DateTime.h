#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sky {

// A signed length of time in 100 ns ticks. Components (Days, Hours, ...) are truncated toward
// zero and carry the sign, so -90 minutes is Hours() -1, Minutes() -30.
class TimeSpan {
public:
    static constexpr int64_t kTicksPerMillisecond = 10'000;
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
    // Rounded to the nearest tick; NaN gives zero, values beyond the range saturate.
    static TimeSpan FromDays(double d);
    static TimeSpan FromHours(double h);
    static TimeSpan FromMinutes(double m);
    static TimeSpan FromSeconds(double s);
    static TimeSpan FromMilliseconds(double ms);
    static constexpr TimeSpan FromTicks(int64_t t) { return TimeSpan(t); }

    constexpr int64_t Ticks() const { return ticks_; }
    constexpr int Days() const { return static_cast<int>(ticks_ / kTicksPerDay); }
    constexpr int Hours() const { return static_cast<int>(ticks_ / kTicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks_ / kTicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(ticks_ / kTicksPerMillisecond % 1000); }
    double TotalDays() const { return static_cast<double>(ticks_) / kTicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks_) / kTicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks_) / kTicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks_) / kTicksPerMillisecond; }

    // Saturating, so a silly stored value cannot wrap around into a plausible one.
    TimeSpan operator+(TimeSpan o) const;
    TimeSpan operator-(TimeSpan o) const;
    TimeSpan operator-() const;
    TimeSpan& operator+=(TimeSpan o) { return *this = *this + o; }
    TimeSpan& operator-=(TimeSpan o) { return *this = *this - o; }
    constexpr auto operator<=>(const TimeSpan&) const = default;

    // "[-][d.]hh:mm:ss[.fffffff]", e.g. "23:59:59", "1.02:03:04", "-00:00:00.5000000".
    std::string ToString() const;

private:
    int64_t ticks_ = 0;
};

// A local date-time of the proleptic Gregorian calendar (years 1 to 9999) in 100 ns ticks, with
// what is known of its time zone:
//   - Offset: a wall-clock time with its distance from UTC (what the device clock gives);
//   - Utc: written with "Z";
//   - Floating: written without an offset; it is taken to be on the same wall clock as whatever it
//     is compared with or subtracted from.
// Comparisons and differences go by the UTC instant when both sides know their zone, so a claim
// made in one time zone and read in another still counts the real hours between them.
class DateTime {
public:
    enum class Zone { Offset, Utc, Floating };

    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31T23:59:59.9999999
    static constexpr int kMaxOffsetMinutes = 14 * 60;

    DateTime() = default;  // 0001-01-01T00:00:00Z

    // nullopt for a date that does not exist, a field out of range or an offset beyond ±14:00.
    static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0, int64_t fractionTicks = 0, int offsetMinutes = 0,
                                             Zone zone = Zone::Offset);
    // From the Unix epoch (1970-01-01T00:00:00Z) in ticks, shown on a clock offsetMinutes from UTC.
    static DateTime FromUnixTicks(int64_t unixTicks, int offsetMinutes);

    int64_t Ticks() const { return ticks_; }          // of the local wall clock
    int64_t UtcTicks() const { return ticks_ - static_cast<int64_t>(offsetMinutes_) * TimeSpan::kTicksPerMinute; }
    int offsetMinutes() const { return offsetMinutes_; }
    TimeSpan Offset() const { return TimeSpan(static_cast<int64_t>(offsetMinutes_) * TimeSpan::kTicksPerMinute); }
    Zone zone() const { return zone_; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int64_t FractionTicks() const;  // below the second, 0..9'999'999

    // The same instant shown on another clock (Floating values just take the offset).
    DateTime ToOffset(int offsetMinutes) const;

    // Moves the wall clock; the offset stays. Saturates at the ends of the calendar.
    DateTime operator+(TimeSpan s) const;
    DateTime operator-(TimeSpan s) const;
    DateTime& operator+=(TimeSpan s) { return *this = *this + s; }
    DateTime& operator-=(TimeSpan s) { return *this = *this - s; }
    TimeSpan operator-(const DateTime& other) const;

    // Same instant (see the class comment); 10:00+01:00 == 09:00Z.
    bool operator==(const DateTime& o) const { return (*this - o).Ticks() == 0; }
    std::strong_ordering operator<=>(const DateTime& o) const { return (*this - o).Ticks() <=> 0; }
    // Same wall clock and same zone, as the round-trip text would show.
    bool Identical(const DateTime& o) const {
        return ticks_ == o.ticks_ && offsetMinutes_ == o.offsetMinutes_ && zone_ == o.zone_;
    }

    // "2026-12-23T10:00:00.0000000+01:00"; "...Z" for Utc; no suffix for Floating.
    std::string ToRoundTrip() const;
    // Exactly the round-trip form: seven fractional digits, then "Z", "±HH:MM" or nothing.
    // Anything else (spaces, missing or extra digits, impossible dates, trailing text) is nullopt.
    static std::optional<DateTime> ParseRoundTrip(std::string_view text);
    // For people typing a date (--clock): also a space for "T", no seconds, 0 to 7 fractional digits.
    static std::optional<DateTime> ParseIso(std::string_view text);

private:
    DateTime(int64_t ticks, int offsetMinutes, Zone zone) : ticks_(ticks), offsetMinutes_(offsetMinutes), zone_(zone) {}
    static std::optional<DateTime> Parse(std::string_view text, bool strict);

    int64_t ticks_ = 0;
    int offsetMinutes_ = 0;
    Zone zone_ = Zone::Utc;
};

}  // namespace sky
