#!/usr/bin/env python3
"""Writes a dayvane.db as a user finds it after some time away: `count` appointments (default
10,000) spread evenly over the year before and the year after today, about 40 % of them repeating
(daily, weekly, monthly, yearly), none marked done. A start on it catches up the past weeks: one-offs
are marked done and repeating ones moved on, before the first frame.

The table, row format and schema version are the store's own. The same seed gives the same file
for the same day, so runs before and after a change are comparable.

Usage: make_holiday_database.py <path of dayvane.db> [count] [seed]
"""
import datetime
import os
import random
import sqlite3
import sys

# The store's own CREATE statement, from the file the program is built with.
SCHEMA_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "core", "appointments_table.sql")
REPEATING_SHARE = 0.4
REPEAT_CODES = (1, 3, 5, 7)  # daily, weekly, monthly on the same day, yearly


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_holiday_database.py <dayvane.db> [count] [seed]")
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)

    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    with open(SCHEMA_FILE, encoding="utf-8") as schema:
        db.execute(schema.read())
    db.execute("PRAGMA user_version = 1")

    today = datetime.date.today()
    rows = []
    for i in range(count):
        day = today + datetime.timedelta(days=rng.randrange(-365, 366))
        hour, minute = rng.randrange(7, 21), rng.choice((0, 15, 30, 45))
        repeats = rng.choice(REPEAT_CODES) if rng.random() < REPEATING_SHARE else 0
        rows.append((
            day.isoformat() + "T00:00:00.000",   # datum: local midnight of the day
            "%d:%d" % (hour, minute),            # wann: no leading zeros
            "Appointment %d" % i,
            1, 0, repeats, day.day, 0,
            day.isoweekday(), day.day, (day.day - 1) // 7, day.month,
            0, 0, 0, None,
        ))
    db.executemany(
        "INSERT INTO appointments (datum, wann, text, hasNotification, bell, repeats, origRepeats,"
        " minutes, dayOfWeek, dayOfMonth, week, month, done, music, early, uri)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()
    print("%d appointments in %s" % (count, path))


if __name__ == "__main__":
    main()
