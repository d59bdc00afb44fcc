/*
 * Maps the stored repeat codes to constant rule rows, one per RepeatKind in enum order, each
 * holding its calendar step and a label function that reads the appointment's day. repeatRule
 * indexes the table directly for codes 0 to 8 and sends every other code to one of the two shared
 * rows at the end. repeatCode goes the other way and refuses the two kinds that stand for many
 * codes. The editor's option list and the last-day test rest on calendar construction in
 * LocalDateTime.
 */
#include "repeat_rule.h"

#include "date_text.h"

#include <iterator>
#include <stdexcept>

namespace dayvane {

namespace {

QString doesNotRepeat(const LocalDateTime&) { return QStringLiteral("Does not repeat"); }

// An empty string when not needed, so every label can append it without a branch.
QString bestEffortIf(bool bestEffort) { return bestEffort ? QStringLiteral(" (best effort)") : QString(); }

// Indexed by RepeatKind.
constexpr RepeatRule kRules[] = {
    {RepeatKind::None, {}, doesNotRepeat},
    {RepeatKind::Daily, {1, 0}, [](const LocalDateTime&) { return QStringLiteral("Daily"); }},
    {RepeatKind::Weekdays, {1, 0}, [](const LocalDateTime&) { return QStringLiteral("Weekdays"); }},
    {RepeatKind::Weekly, {7, 0},
     [](const LocalDateTime& day) { return QStringLiteral("Every ") + weekdayName(day.weekday()); }},
    {RepeatKind::EveryOtherWeek, {14, 0},
     [](const LocalDateTime& day) { return QStringLiteral("Every other ") + weekdayName(day.weekday()); }},
    {RepeatKind::MonthlyOnDay, {0, 1},
     [](const LocalDateTime& day) {
         // Days 29 to 31 are missing from some months, so the label warns: day 31 gives "Every
         // month on the 31st (best effort)".
         return QStringLiteral("Every month on the ") + ordinal(day.day()) + bestEffortIf(day.day() > 28);
     }},
    {RepeatKind::MonthlyOnNthWeekday, {0, 1},
     [](const LocalDateTime& day) {
         // Day 31 gives (31 - 1) / 7 + 1 = 5, the occurrence some months lack, which is what adds
         // "(best effort)".
         const int n = weekdayOccurrenceInMonth(day.day());
         return ordinal(n) + QLatin1Char(' ') + weekdayName(day.weekday()) + QStringLiteral(" of the month") +
                bestEffortIf(n == 5);
     }},
    {RepeatKind::Yearly, {0, 12},
     [](const LocalDateTime& day) {
         return QStringLiteral("Every year on the ") + ordinal(day.day()) + QStringLiteral(" of ") +
                monthName(day.month());
     }},
    {RepeatKind::LastDayOfMonth, {0, 1}, [](const LocalDateTime&) { return QStringLiteral("Last day of the month"); }},
    {RepeatKind::MonthlyOnStoredDay, {0, 1}, doesNotRepeat},
    {RepeatKind::NoRule, {}, doesNotRepeat},
};

// Evaluated at compile time: row i must carry kind i and the table must end at NoRule, so indexing
// by kind, or by codes 0 to 8, lands on the right row; a kind added without its row fails the
// build.
constexpr bool rowsFollowTheKinds() {
    for (int i = 0; i < int(std::size(kRules)); ++i) {
        if (static_cast<int>(kRules[i].kind) != i) return false;
    }
    return std::size(kRules) == static_cast<size_t>(RepeatKind::NoRule) + 1;
}
static_assert(rowsFollowTheKinds(), "one row per kind, in the order of RepeatKind");

const RepeatRule& ruleOf(RepeatKind kind) { return kRules[static_cast<int>(kind)]; }

}  // namespace

const RepeatRule& repeatRule(qint64 code) {
    // Codes 0 to 8 equal their kind's value, so the code is the row index.
    if (code >= 0 && code <= static_cast<int>(RepeatKind::LastDayOfMonth)) return kRules[code];
    // 29 and above share the MonthlyOnStoredDay row; negative codes and 9 to 28 share NoRule.
    return ruleOf(code > 28 ? RepeatKind::MonthlyOnStoredDay : RepeatKind::NoRule);
}

qint64 repeatCode(RepeatKind kind) {
    if (kind == RepeatKind::MonthlyOnStoredDay || kind == RepeatKind::NoRule)
        throw std::invalid_argument("this kind of repeat rule stands for many codes");
    return static_cast<qint64>(kind);
}

QList<qint64> editorRepeatCodes(const LocalDateTime& day) {
    QList<qint64> codes{0, 1, 2, 3, 4, 5, 6};
    // Code 8 is offered only on a month's last day, and 7 always comes after it.
    if (isLastDayOfMonth(day)) codes.append(repeatCode(RepeatKind::LastDayOfMonth));
    codes.append(repeatCode(RepeatKind::Yearly));
    return codes;
}

bool isLastDayOfMonth(const LocalDateTime& day) {
    // Calendar construction rolls day 32 (or 29/30/31 past a short month's end) into the next month.
    return LocalDateTime::local(day.year(), day.month(), day.day() + 1).month() != day.month();
}

// Day 15 gives 14 / 7 + 1 = 3, the third such weekday; day 7 gives 1, day 8 gives 2.
int weekdayOccurrenceInMonth(int dayOfMonth) { return (dayOfMonth - 1) / 7 + 1; }

}  // namespace dayvane
