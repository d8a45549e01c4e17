-- The database file of Parvelle and Korvath. Integers are INTEGER; texts and dates are TEXT, so
-- every value reads back exactly as it was written (a NUMERIC affinity would turn '007' into 7).
-- Dates are written as 'mm/dd/yyyy hh:mm:ss' in local time.

CREATE TABLE Schedule (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    Description TEXT,
    StartDateTime TEXT,
    TargetFile TEXT,
    TargetGUID TEXT,
    Repeat INTEGER,
    DaysOfWeek INTEGER,
    DaysOfMonth TEXT,
    Timer INTEGER,
    Status INTEGER,
    StatusDescription TEXT,
    Note TEXT
);

CREATE TABLE LaunchOrder (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_Schedule INTEGER,
    DateScheduled TEXT,
    DatePerformed TEXT,
    Status INTEGER,
    StatusDescription TEXT,
    Note TEXT
);

CREATE TABLE TransOrder (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_Schedule INTEGER,
    ID_LaunchOrder INTEGER,
    FromType INTEGER,
    FromName TEXT,
    FromURL TEXT,
    FromLogin TEXT,
    FromPWD TEXT,
    TransformType INTEGER,
    ID_TransformFilter INTEGER,
    TransformPWD TEXT,
    TransformFile TEXT,
    ToType INTEGER,
    ToName TEXT,
    ToURL TEXT,
    ToLogin TEXT,
    ToPWD TEXT,
    DateScheduled TEXT,
    DatePerformed TEXT,
    Status INTEGER,
    StatusDescription TEXT,
    Note TEXT
);

CREATE TABLE TransformFilter (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_TransOrder INTEGER,
    Key TEXT,
    Value TEXT,
    Status INTEGER,
    StatusDescription TEXT,
    Note TEXT
);

CREATE TABLE SrcPoint (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_TransOrder INTEGER,
    Type INTEGER,
    URL TEXT,
    FileAttributes INTEGER,
    CreationTime TEXT,
    LastAccessTime TEXT,
    LastWriteTime TEXT,
    FileSizeHigh INTEGER,
    FileSizeLow INTEGER,
    Status INTEGER,
    StatusDescription TEXT,
    Note TEXT
);

CREATE TABLE LogStatus (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ID_TransOrder INTEGER,
    Date TEXT,
    Phase INTEGER,
    Service TEXT,
    Action INTEGER,
    ActionDescription TEXT,
    FromURL TEXT,
    ToURL TEXT,
    Status INTEGER,
    StatusDescription TEXT,
    Note TEXT
);

-- Per-schedule and per-order loads and deletes stay fast as the history grows.
CREATE INDEX LaunchOrder_ID_Schedule ON LaunchOrder (ID_Schedule);
CREATE INDEX TransOrder_ID_Schedule ON TransOrder (ID_Schedule);
CREATE INDEX TransOrder_ID_LaunchOrder ON TransOrder (ID_LaunchOrder);
CREATE INDEX TransformFilter_ID_TransOrder ON TransformFilter (ID_TransOrder);
CREATE INDEX SrcPoint_ID_TransOrder ON SrcPoint (ID_TransOrder);
CREATE INDEX LogStatus_ID_TransOrder ON LogStatus (ID_TransOrder);
