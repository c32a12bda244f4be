/*
 * Checks the date, time span and clock types mostly through their exact text, since that shows the
 * wall time, the seven fraction digits and the offset at once. Parsing comes first, strict and
 * then lenient, followed by comparison and arithmetic, which work on the UTC instant and stop at
 * the ends of the range. The clock tests then build on both, and the last one changes the
 * process's time zone for a moment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "engine/time/DateTime.h"
#include "engine/time/DeviceClock.h"

using namespace sky;

namespace {

// Reports bad text as a failure but still returns a default DateTime, so the calling test runs on.
DateTime Parse(std::string_view s) {
    auto d = DateTime::ParseRoundTrip(s);
    EXPECT_TRUE(d) << s;
    return d.value_or(DateTime());
}

}  // namespace

TEST(DateTime, RoundTripTextIsExact) {
    for (const char* s : {"2026-12-23T10:00:00.0000000+01:00", "2026-06-01T23:59:59.9999999-05:30",
                          "2024-02-29T00:00:00.0000001Z", "2026-12-23T10:00:00.1234567",
                          "0001-01-01T00:00:00.0000000+00:00", "9999-12-31T23:59:59.9999999-14:00",
                          "2000-02-29T12:30:45.5000000+14:00"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Parse(s).ToRoundTrip(), s);
    }
    // The last argument is the offset in minutes: 60 becomes +01:00.
    auto built = DateTime::FromParts(2026, 12, 23, 10, 0, 0, 0, 60);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->ToRoundTrip(), "2026-12-23T10:00:00.0000000+01:00");
    EXPECT_EQ(built->Year(), 2026);
    EXPECT_EQ(built->Month(), 12);
    EXPECT_EQ(built->Day(), 23);
    EXPECT_EQ(built->Hour(), 10);
    EXPECT_EQ(DateTime::FromUnixTicks(0, 0).ToRoundTrip(), "1970-01-01T00:00:00.0000000+00:00");
    // The ticks name the UTC instant and the offset moves only the wall time: midnight less 90
    // minutes is 22:30 on the day before.
    EXPECT_EQ(DateTime::FromUnixTicks(0, -90).ToRoundTrip(), "1969-12-31T22:30:00.0000000-01:30");
}

TEST(DateTime, ParseRejectsAnythingButTheRoundTripForm) {
    // The last entry states its length because it holds a zero byte after 27 characters. Taken as
    // a plain literal it would end there and be a valid local time.
    const std::string_view bad[] = {
        "", "yesterday", "2026-12-23", "2026-12-23T10:00", "2026-12-23T10:00:00",
        "2026-12-23T10:00:00.000000+01:00",      // six digits
        "2026-12-23T10:00:00.00000000+01:00",    // eight
        "2026-12-23 10:00:00.0000000+01:00", "2026-12-23t10:00:00.0000000+01:00",
        "2026-12-23T10:00:00.0000000z", "2026-12-23T10:00:00.0000000+0100", "2026-12-23T10:00:00.0000000+01",
        "2026-12-23T10:00:00.0000000+01:00 ", " 2026-12-23T10:00:00.0000000+01:00",
        "2026-12-23T10:00:00.0000000+01:00Z", "2026-12-23T10:00:00.0000000Zjunk",
        "2026-13-01T00:00:00.0000000Z", "2026-00-01T00:00:00.0000000Z", "2026-02-29T00:00:00.0000000Z",
        "1900-02-29T00:00:00.0000000Z", "2026-04-31T00:00:00.0000000Z", "2026-12-00T00:00:00.0000000Z",
        "2026-12-23T24:00:00.0000000Z", "2026-12-23T10:60:00.0000000Z", "2026-12-23T10:00:60.0000000Z",
        "2026-12-23T10:00:00.0000000+14:01", "2026-12-23T10:00:00.0000000+01:60", "2026-12-23T10:00:00.0000000+1:00",
        "0000-01-01T00:00:00.0000000Z", "-2026-12-23T10:00:00.0000000Z", "+2026-12-23T10:00:00.0000000Z",
        "2026-1-23T10:00:00.0000000Z", "2026-12-23T10:00:00.-000000Z", "2026-12-23T10:00:00.00000a0Z",
        "２０２６-12-23T10:00:00.0000000Z", std::string_view("2026-12-23T10:00:00.0000000\0Z", 29),
    };
    for (std::string_view s : bad) EXPECT_FALSE(DateTime::ParseRoundTrip(s)) << '"' << s << '"';
}

TEST(DateTime, ParseNeverCrashesAndWhatItAcceptsRoundTrips) {
    const std::string valid = "2026-12-23T10:00:00.0000000+01:00";
    // Every cut is rejected except the one that drops the whole offset (a local time).
    for (size_t n = 0; n < valid.size(); ++n)
        EXPECT_EQ(DateTime::ParseRoundTrip(valid.substr(0, n)).has_value(), n == 27) << valid.substr(0, n);

    // The fixed seed gives the same 20000 strings on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const std::string alphabet = "0123456789-+:.TZ \xff";
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s = valid;
        // One to three edits each replace, remove or insert a character. At most three of the 33
        // can go, so s never becomes empty and the modulo below has a divisor.
        for (int m = 0, count = 1 + static_cast<int>(rng() % 3); m < count; ++m) {
            size_t at = rng() % s.size();
            switch (rng() % 3) {
                case 0: s[at] = alphabet[rng() % alphabet.size()]; break;
                case 1: s.erase(at, 1); break;
                default: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            }
        }
        if (auto d = DateTime::ParseRoundTrip(s)) {
            ++accepted;
            auto again = DateTime::ParseRoundTrip(d->ToRoundTrip());
            ASSERT_TRUE(again) << s;
            // Identical is stricter than ==, which would accept the same instant with another
            // offset.
            EXPECT_TRUE(again->Identical(*d)) << s;
        }
    }
    // Guards against a parser that refuses everything, which would leave the checks in the loop
    // unused.
    EXPECT_GT(accepted, 0);
}

TEST(DateTime, LenientParseForPeopleTypingADate) {
    // A space for the T, missing seconds and a short fraction are accepted here. A date without a
    // time, or a point with no digits after it, is still refused.
    EXPECT_EQ(DateTime::ParseIso("2026-12-23 10:00")->ToRoundTrip(), "2026-12-23T10:00:00.0000000");
    EXPECT_EQ(DateTime::ParseIso("2026-12-23T10:00:00.5+01:00")->ToRoundTrip(), "2026-12-23T10:00:00.5000000+01:00");
    EXPECT_FALSE(DateTime::ParseIso("2026-12-23"));
    EXPECT_FALSE(DateTime::ParseIso("2026-12-23T10:00:00."));
}

TEST(DateTime, DifferencesAndComparisonsUseTheUtcInstant) {
    DateTime berlin = Parse("2026-12-23T10:00:00.0000000+01:00");
    DateTime london = Parse("2026-12-23T10:00:00.0000000+00:00");
    DateTime utc = Parse("2026-12-23T09:00:00.0000000Z");
    // 10:00 at +01:00 is 09:00 UTC, one hour before 10:00 at +00:00.
    EXPECT_EQ((london - berlin).TotalHours(), 1.0);
    EXPECT_EQ((berlin - london).TotalHours(), -1.0);
    EXPECT_EQ(berlin, utc);
    EXPECT_FALSE(berlin.Identical(utc));
    EXPECT_LT(berlin, london);
    // The instant is kept and the wall time moves: 09:00 UTC less 300 minutes is 04:00.
    EXPECT_EQ(berlin.ToOffset(-300).ToRoundTrip(), "2026-12-23T04:00:00.0000000-05:00");

    // Across midnight and a date line: a claim at 23:30 in Auckland is 11 h before 10:30 in London.
    DateTime auckland = Parse("2026-12-23T23:30:00.0000000+13:00");
    DateTime later = Parse("2026-12-23T21:30:00.0000000+00:00");
    EXPECT_EQ((later - auckland).TotalHours(), 11.0);

    // Without an offset a value reads on the wall clock of whatever it meets.
    DateTime floating = Parse("2026-12-23T08:00:00.0000000");
    // The floating value borrows berlin's offset, so this is 10:00 less 08:00.
    EXPECT_EQ((berlin - floating).TotalHours(), 2.0);
}

TEST(DateTime, ArithmeticCrossesCalendarBoundariesAndSaturates) {
    DateTime d = Parse("2024-02-28T23:00:00.0000000+02:00");
    EXPECT_EQ((d + TimeSpan::FromHours(2)).ToRoundTrip(), "2024-02-29T01:00:00.0000000+02:00");
    // 2024 is a leap year, so 307 days after 28 February is 31 December, still at 23:00; the extra
    // hour crosses into 2025.
    EXPECT_EQ((d + TimeSpan::FromDays(307) + TimeSpan::FromHours(1)).ToRoundTrip(),
              "2025-01-01T00:00:00.0000000+02:00");
    EXPECT_EQ((d - TimeSpan::FromHours(24)).ToRoundTrip(), "2024-02-27T23:00:00.0000000+02:00");
    // Out of range results stop at the first or last wall time that can be written, and the offset
    // is kept.
    EXPECT_EQ((d + TimeSpan::FromDays(1e12)).ToRoundTrip(), "9999-12-31T23:59:59.9999999+02:00");
    EXPECT_EQ((d - TimeSpan(INT64_MAX)).ToRoundTrip(), "0001-01-01T00:00:00.0000000+02:00");
}

TEST(TimeSpan, ComponentsAndTotals) {
    struct Case {
        TimeSpan span;
        int days, hours, minutes, seconds;
        double totalHours;
        const char* text;
    };
    // The parts carry the sign of the span, so -90 minutes is -1 hour and -30 minutes. The text
    // shows days and a fraction only when they are not zero, and NaN counts as an empty span.
    const Case cases[] = {
        {TimeSpan::FromHours(24) - TimeSpan::FromSeconds(1), 0, 23, 59, 59, 24.0 - 1.0 / 3600, "23:59:59"},
        {TimeSpan::FromSeconds(59), 0, 0, 0, 59, 59.0 / 3600, "00:00:59"},
        {TimeSpan::FromHours(47), 1, 23, 0, 0, 47.0, "1.23:00:00"},
        {TimeSpan::FromMinutes(-90), 0, -1, -30, 0, -1.5, "-01:30:00"},
        {TimeSpan::FromSeconds(0.5), 0, 0, 0, 0, 0.5 / 3600, "00:00:00.5000000"},
        {TimeSpan::FromHours(NAN), 0, 0, 0, 0, 0.0, "00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.span.Days(), c.days);
        EXPECT_EQ(c.span.Hours(), c.hours);
        EXPECT_EQ(c.span.Minutes(), c.minutes);
        EXPECT_EQ(c.span.Seconds(), c.seconds);
        EXPECT_DOUBLE_EQ(c.span.TotalHours(), c.totalHours);
        EXPECT_EQ(c.span.ToString(), c.text);
    }
    EXPECT_EQ(TimeSpan::FromHours(1e300).Ticks(), INT64_MAX);
    // The sum stays at the maximum; plain signed addition would overflow here.
    EXPECT_EQ((TimeSpan(INT64_MAX) + TimeSpan::FromSeconds(1)).Ticks(), INT64_MAX);
    EXPECT_EQ(TimeSpan::FromSeconds(1.5).TotalSeconds(), 1.5);
}

TEST(DeviceClock, ManualAndSimulatedClocks) {
    DateTime start = Parse("2026-12-23T10:00:00.0000000+01:00");
    ManualClock manual(start);
    manual.Advance(TimeSpan::FromHours(23) + TimeSpan::FromMinutes(59));
    EXPECT_EQ(manual.Now().ToRoundTrip(), "2026-12-24T09:59:00.0000000+01:00");
    manual.Set(start);
    EXPECT_TRUE(manual.Now().Identical(start));

    double elapsed = 0.0;
    // The lambda captures elapsed by reference, so changing the variable moves the clock. 86400.25
    // seconds is one day and a quarter of a second.
    SimulatedClock simulated(start, [&] { return elapsed; });
    EXPECT_TRUE(simulated.Now().Identical(start));
    elapsed = 86400.25;
    EXPECT_EQ(simulated.Now().ToRoundTrip(), "2026-12-24T10:00:00.2500000+01:00");
    elapsed = NAN;
    // A NaN reading counts as no time passed, so the clock shows its start.
    EXPECT_TRUE(simulated.Now().Identical(start));
}

TEST(DeviceClock, SystemClockShowsTheLocalZone) {
    // A POSIX zone string needs no zone database: India is 5:30 ahead of UTC all year.
    const char* old = std::getenv("TZ");
    // Copied because the setenv call below may invalidate the pointer from getenv.
    std::string saved = old ? old : "";
    // POSIX counts zones west of UTC as positive, so -5:30 here means 5:30 ahead.
    setenv("TZ", "IST-5:30", 1);
    tzset();
    auto clock = CreateSystemClock();
    DateTime now = clock->Now();
    int64_t utcSeconds = static_cast<int64_t>(std::time(nullptr));
    // The zone is put back before the checks, so a failed one cannot leave it changed for later
    // tests.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();

    EXPECT_EQ(now.offsetMinutes(), 330);
    EXPECT_EQ(now.zone(), DateTime::Zone::Offset);
    DateTime epoch = DateTime::FromUnixTicks(0, 0);
    // The two clocks are read one after the other, so a few seconds of difference are allowed.
    EXPECT_NEAR((now - epoch).TotalSeconds(), static_cast<double>(utcSeconds), 5.0);
    // The date, time and fraction take 27 characters; the offset follows.
    EXPECT_EQ(now.ToRoundTrip().substr(27), "+05:30");
}
