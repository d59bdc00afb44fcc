CREATE TABLE appointments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  datum TEXT NOT NULL,
  wann TEXT NOT NULL,
  text TEXT,
  hasNotification INTEGER,
  bell INTEGER,
  repeats INTEGER,
  origRepeats INTEGER,
  minutes INTEGER,
  dayOfWeek INTEGER,
  dayOfMonth INTEGER,
  week INTEGER,
  month INTEGER,
  done INTEGER,
  music INTEGER,
  early INTEGER,
  uri TEXT
)
