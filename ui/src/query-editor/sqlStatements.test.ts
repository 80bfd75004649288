import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { changesTree, dialectOf, firstDestructive, splitStatements, type Dialect, type StatementKind } from "./sqlStatements";

interface SplitCase {
  name: string;
  dialect: Dialect;
  text: string;
  statements: { text: string; kind: StatementKind }[];
}

const load = (path: string): SplitCase[] => (JSON.parse(readFileSync(path, "utf8")) as { cases: SplitCase[] }).cases;

// The table the backend's lexer is tested with, so that both read a script alike; and a few of
// this module's own in the same shape.
const shared = resolve(process.cwd(), "../tests/fixtures/sql_split_cases.json");
const tables: [string, SplitCase[]][] = [
  ["own cases", load(resolve(__dirname, "sqlStatements.cases.json"))],
  ["the shared case table", load(shared)],
];

describe.each(tables)("splitting: %s", (_table, cases) => {
  const named = cases.map((c) => [`${c.dialect}: ${c.name}`, c] as const);
  it.each(named)("%s", (_name, c) => {
    expect(splitStatements(c.text, c.dialect).map(({ text, kind }) => ({ text, kind }))).toEqual(
      c.statements.map(({ text, kind }) => ({ text, kind })),
    );
  });
});

describe("the destructive-run check", () => {
  it.each<[string, Dialect, string | null]>([
    ["SELECT 1; DROP TABLE users", "postgresql", "DROP TABLE users"],
    ["WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", "postgresql", "WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"],
    ["WITH a AS (SELECT 1) UPDATE t SET x = 1", "postgresql", "WITH a AS (SELECT 1) UPDATE t SET x = 1"],
    ["WITH a AS (SELECT id FROM t FOR UPDATE) SELECT * FROM a", "postgresql", null],
    ["/* note */ delete from t", "postgresql", "/* note */ delete from t"],
    ["SELECT 'DROP TABLE t; '", "postgresql", null],
    ["SELECT 'it\\'s'; -- '; DROP TABLE t", "mysql", null],
    ["SELECT 'it\\'s'; DROP TABLE t", "postgresql", null],
    ["SELECT 1; truncate t; alter table u add b int", "sqlite", "truncate t"],
    ["SELECT [drop]; SELECT 2", "sqlite", null],
    ["   ", "postgresql", null],
    ["-- only a comment", "mysql", null],
    ["EXPLAIN ANALYZE DELETE FROM t", "postgresql", "EXPLAIN ANALYZE DELETE FROM t"],
    ["explain (analyze, buffers) with d as (delete from t returning *) select * from d", "postgresql", "explain (analyze, buffers) with d as (delete from t returning *) select * from d"],
    ["EXPLAIN DELETE FROM t", "postgresql", null],
    ["EXPLAIN ANALYZE SELECT replace(a, 'x', 'y') FROM t", "postgresql", null],
    ["ANALYZE DELETE FROM t", "mysql", "ANALYZE DELETE FROM t"],
    ["ANALYZE t", "postgresql", null],
    ["EXPLAIN QUERY PLAN DELETE FROM t", "sqlite", null],
    ["MERGE INTO t USING u ON t.id = u.id WHEN MATCHED THEN DELETE", "postgresql", "MERGE INTO t USING u ON t.id = u.id WHEN MATCHED THEN DELETE"],
    ["/*!40101 SET x = 1 */; /*!50003 DROP TABLE t */", "mysql", "/*!50003 DROP TABLE t */"],
    ["SELECT 1 /* ; DROP TABLE t */", "mysql", null],
    ["SELECT $$; DROP TABLE t; $$", "postgresql", null],
    ["SELECT (1; DROP TABLE t)", "sqlite", "DROP TABLE t)"],
    ["CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; SELECT 2", "sqlite", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END"],
  ])("%j (%s)", (text, dialect, statement) => {
    expect(firstDestructive(text, dialect)).toBe(statement);
  });

  it("finds a statement after which the explorer's lists are stale, wherever it stands", () => {
    expect(changesTree("SELECT 1; CREATE TABLE t (a int)", "postgresql")).toBe(true);
    expect(changesTree("INSERT INTO t VALUES (1)", "postgresql")).toBe(false);
  });

  it.each([
    ["postgresql", "postgresql"],
    ["mysql", "mysql"],
    ["mariadb", "mysql"],
    ["sqlite", "sqlite"],
    ["redis", "postgresql"],
  ])("reads %s as %s", (engine, dialect) => {
    expect(dialectOf(engine)).toBe(dialect);
  });
});
