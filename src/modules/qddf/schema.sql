-- The Korvalin database: one table per data file, with the record's fields
-- as columns, the users who may log in and the companies' option values.
--
-- Text columns hold the text without trailing blanks; the program pads them
-- to the field's width when it reads a record and compares keys with
-- trailing blanks ignored, so 'SM1' and 'SM1  ' are the same key. Packed
-- decimal fields are plain numbers here. Columns an older record layout
-- does not know keep their defaults.

CREATE TABLE IF NOT EXISTS sysconf (
  oid           TEXT    NOT NULL DEFAULT '',
  type          TEXT    NOT NULL DEFAULT '',
  progid        TEXT    NOT NULL DEFAULT '',
  sortdesc      TEXT    NOT NULL DEFAULT '',
  name          TEXT    NOT NULL DEFAULT '',
  sysmask       TEXT    NOT NULL DEFAULT '',
  iconfile      TEXT    NOT NULL DEFAULT '',
  dllname       TEXT    NOT NULL DEFAULT '',
  parentid      TEXT    NOT NULL DEFAULT '',
  menutype      INTEGER NOT NULL DEFAULT 0,
  hidden        INTEGER NOT NULL DEFAULT 0,
  itempos       INTEGER NOT NULL DEFAULT 0,
  funcno        INTEGER NOT NULL DEFAULT 0,
  dllprocno     INTEGER NOT NULL DEFAULT 0,
  kv_basic      NUMERIC NOT NULL DEFAULT 0,
  kv_personal   NUMERIC NOT NULL DEFAULT 0,
  iconno        NUMERIC NOT NULL DEFAULT 0,
  toolbar       NUMERIC NOT NULL DEFAULT 0,
  defsetup      NUMERIC NOT NULL DEFAULT 0
);
-- SYSCONF:DK_TYPEDESC, not unique.
CREATE INDEX IF NOT EXISTS sysconf_dk_typedesc ON sysconf (type, sortdesc);

CREATE TABLE IF NOT EXISTS sysdef (
  oid    TEXT    NOT NULL DEFAULT '',
  type   TEXT    NOT NULL DEFAULT '',
  code   TEXT    NOT NULL DEFAULT '',
  "desc" TEXT    NOT NULL DEFAULT '',
  icon   TEXT    NOT NULL DEFAULT '',
  name   TEXT    NOT NULL DEFAULT '',
  text   TEXT    NOT NULL DEFAULT '',
  seq    INTEGER NOT NULL DEFAULT 0,
  value  NUMERIC NOT NULL DEFAULT 0
);
-- SYSDEF:PK_TYPE1, unique; SYSDEF:DK_TYPEDESC, not unique.
CREATE UNIQUE INDEX IF NOT EXISTS sysdef_pk_type1 ON sysdef (type, code);
CREATE INDEX IF NOT EXISTS sysdef_dk_typedesc ON sysdef (type, "desc");

CREATE TABLE IF NOT EXISTS user_com (
  com_code TEXT NOT NULL DEFAULT '',
  com_name TEXT NOT NULL DEFAULT ''
);
-- UCO:PK_COMPANY, unique.
CREATE UNIQUE INDEX IF NOT EXISTS user_com_pk_company ON user_com (com_code);

-- Who may log in. password_hash is an Argon2id hash in libsodium's string
-- form ('$argon2id$v=19$m=...'); the password itself is never stored.
CREATE TABLE IF NOT EXISTS users (
  user_id       TEXT    NOT NULL PRIMARY KEY,
  password_hash TEXT    NOT NULL,
  enabled       INTEGER NOT NULL DEFAULT 1
);

-- Option values per company and group ('QD', 'AR', 'INV', 'OP').
CREATE TABLE IF NOT EXISTS options (
  company_code TEXT NOT NULL,
  option_group TEXT NOT NULL,
  name         TEXT NOT NULL,
  value        TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (company_code, option_group, name)
);

PRAGMA user_version = 1;
