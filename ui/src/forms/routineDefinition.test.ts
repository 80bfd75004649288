import { describe, expect, it } from "vitest";
import { readRoutineDefinition, splitTopLevel } from "./routineDefinition";

// Definitions as PostgreSQL 15 prints them (pg_get_functiondef).
const STABLE_STRICT = `CREATE OR REPLACE FUNCTION app.split_total(a integer, OUT total numeric(10,2), INOUT "Note" text)
 RETURNS record
 LANGUAGE plpgsql
 STABLE STRICT
AS $function$
begin
  total := a * 2; -- $x$ stays
end
$function$
`;
const VOID_SQL = `CREATE OR REPLACE FUNCTION public.touch()
 RETURNS void
 LANGUAGE sql
AS $function$ select 1 $function$
`;
const PROCEDURE = `CREATE OR REPLACE PROCEDURE public.bump(IN n integer, VARIADIC rest text[])
 LANGUAGE plpgsql
AS $procedure$begin null; end$procedure$
`;

const item = (source: string, fields: Record<string, unknown> = {}) => ({ source, language: "plpgsql", ...fields });

describe("reading a routine's definition", () => {
  it("keeps body, argument types and modes, volatility and STRICT", () => {
    const read = readRoutineDefinition(
      item(STABLE_STRICT, { argument_names: ["a", "total", "Note"], argument_modes: ["i", "o", "b"] }),
    );
    expect(read).toEqual({
      action: {
        op: "create_or_replace",
        args: [
          { mode: "in", name: "a", type: "integer" },
          { mode: "out", name: "total", type: "numeric(10,2)" },
          { mode: "inout", name: "Note", type: "text" },
        ],
        return_type: "record",
        language: "plpgsql",
        body: "\nbegin\n  total := a * 2; -- $x$ stays\nend\n",
        volatility: "STABLE",
        strict: true,
      },
      notice: null,
    });
  });

  it.each([
    [VOID_SQL, { args: [], return_type: "void", language: "sql", body: " select 1 ", volatility: null, strict: false }],
    [
      PROCEDURE,
      {
        args: [
          { mode: "in", name: "n", type: "integer" },
          { mode: "variadic", name: "rest", type: "text[]" },
        ],
        return_type: null,
        language: "plpgsql",
        body: "begin null; end",
        volatility: null,
        strict: false,
      },
    ],
  ])("reads %j", (source, action) => {
    const names = source === PROCEDURE ? ["n", "rest"] : [];
    const modes = source === PROCEDURE ? ["i", "v"] : [];
    expect(readRoutineDefinition(item(source, { argument_names: names, argument_modes: modes }))).toEqual({
      action: { op: "create_or_replace", ...action },
      notice: null,
    });
  });

  const withLine = (line: string, header = "CREATE OR REPLACE FUNCTION public.f()\n RETURNS integer\n") =>
    `${header} LANGUAGE plpgsql\n${line}AS $function$begin return 1; end$function$\n`;

  it.each([
    [withLine(" SECURITY DEFINER\n"), "SECURITY DEFINER"],
    [withLine(" IMMUTABLE PARALLEL SAFE\n"), "PARALLEL"],
    [withLine(" STRICT LEAKPROOF\n"), "LEAKPROOF"],
    [withLine(" COST 5\n"), "COST"],
    [withLine(" ROWS 10\n", "CREATE OR REPLACE FUNCTION public.f()\n RETURNS SETOF integer\n"), "RETURNS SETOF or TABLE"],
    [withLine("", "CREATE OR REPLACE FUNCTION public.f()\n RETURNS TABLE(a integer)\n"), "RETURNS SETOF or TABLE"],
    [withLine(" SET search_path TO 'public'\n"), "SET"],
    [withLine(" WINDOW\n"), "WINDOW"],
    [withLine("", "CREATE OR REPLACE FUNCTION public.f(a integer DEFAULT 1)\n RETURNS integer\n"), "argument DEFAULTs"],
    ["CREATE OR REPLACE FUNCTION public.f()\n RETURNS integer\n LANGUAGE sql\nBEGIN ATOMIC\n SELECT 1;\nEND\n", "a BEGIN ATOMIC body"],
  ])("names what it cannot write again: %j", (source, lost) => {
    const read = readRoutineDefinition(item(source, { argument_names: source.includes("(a integer") ? ["a"] : [] }));
    expect(read.notice).toContain(lost);
  });

  it("splits an argument list only at its own commas", () => {
    expect(splitTopLevel('a numeric(10,2), "x,y" text, b int[]')).toEqual(['a numeric(10,2)', '"x,y" text', "b int[]"]);
    expect(splitTopLevel("")).toEqual([]);
  });
});
