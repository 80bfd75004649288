import type { ObjectItem } from "../workspace/items";

/** What the routine form starts with in edit mode, and what it could not write again. */
export interface RoutineReading {
  action: {
    op: "create_or_replace";
    args: { mode: string; name: string; type: string }[];
    return_type: string | null;
    language: string;
    body: string;
    volatility: string | null;
    strict: boolean;
  };
  /** Names what the definition holds that the form would lose; null when nothing. */
  notice: string | null;
}

// The catalog's argument mode letters; a TABLE column is an output.
const MODE_WORDS: Readonly<Record<string, string>> = { i: "in", o: "out", b: "inout", v: "variadic", t: "out" };
// What the server prints before an argument of each mode
// (a procedure's inputs are marked IN too).
const MODE_PREFIX: Readonly<Record<string, string>> = { in: "IN ", out: "OUT ", inout: "INOUT ", variadic: "VARIADIC " };

const text = (value: unknown) => (typeof value === "string" ? value : "");
const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];

/** Splits at commas outside parentheses, brackets and double quotes. */
export function splitTopLevel(list: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let quoted = false;
  let start = 0;
  for (let i = 0; i < list.length; i++) {
    const c = list[i];
    if (c === '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c === "(" || c === "[") depth++;
    else if (c === ")" || c === "]") depth--;
    else if (c === "," && depth === 0) {
      parts.push(list.slice(start, i).trim());
      start = i + 1;
    }
  }
  const last = list.slice(start).trim();
  if (last !== "" || parts.length > 0) parts.push(last);
  return parts;
}

/** The closing parenthesis matching the one at `open`, outside double quotes; -1 when none. */
function closingParen(source: string, open: number): number {
  let depth = 0;
  let quoted = false;
  for (let i = open; i < source.length; i++) {
    const c = source[i];
    if (c === '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c === "(") depth++;
    else if (c === ")" && --depth === 0) return i;
  }
  return -1;
}

/** An argument's text without its mode word and name: its type (and a DEFAULT, when it has one). */
function argumentType(entry: string, mode: string, name: string): string {
  let rest = entry;
  const prefix = MODE_PREFIX[mode];
  if (prefix && rest.startsWith(prefix)) rest = rest.slice(prefix.length);
  if (name !== "") {
    const quotedName = `"${name.replaceAll('"', '""')}" `;
    if (rest.startsWith(quotedName)) rest = rest.slice(quotedName.length);
    else if (rest.startsWith(`${name} `)) rest = rest.slice(name.length + 1);
  }
  return rest.trim();
}

/**
 * Reads a routine's edit form from its definition as the server prints it: the header's
 * argument list and RETURNS line, the LANGUAGE line, the attribute line, and the body between
 * the final dollar quotes. The catalog record adds the argument names and modes.
 */
export function readRoutineDefinition(item: ObjectItem): RoutineReading {
  const source = text(item.source);
  const lost: string[] = [];
  const names = texts(item.argument_names);
  const modes = texts(item.argument_modes);

  const lines = source.split("\n");
  const header = lines[0] ?? "";
  const open = header.indexOf("(");
  const close = open >= 0 ? closingParen(header, open) : -1;
  const entries = close > open ? splitTopLevel(header.slice(open + 1, close)) : [];
  const count = Math.max(names.length, entries.length);
  const args = Array.from({ length: count }, (_, i) => {
    const mode = MODE_WORDS[modes[i] ?? "i"] ?? "in";
    const name = names[i] ?? "";
    const type = argumentType(entries[i] ?? "", mode, name);
    return { mode, name, type };
  });
  if (args.some((a) => /\sDEFAULT\s/.test(` ${a.type} `))) lost.push("argument DEFAULTs");

  const line = (prefix: string) => lines.find((l) => l.startsWith(prefix))?.slice(prefix.length).trim();
  const returns = line(" RETURNS ");
  if (returns !== undefined && /^(SETOF|TABLE)\b/.test(returns)) lost.push("RETURNS SETOF or TABLE");
  const language = line(" LANGUAGE ")?.replace(/^"(.*)"$/, "$1") ?? text(item.language);

  // The options line follows LANGUAGE; SET lines follow it, one a setting.
  const languageAt = lines.findIndex((l) => l.startsWith(" LANGUAGE "));
  const options = languageAt >= 0 && lines[languageAt + 1]?.startsWith(" ") && !lines[languageAt + 1]!.startsWith(" SET ")
    ? ` ${lines[languageAt + 1]!.trim()} `
    : "";
  const has = (word: string) => options.includes(` ${word} `);
  if (lines.some((l) => l.startsWith(" TRANSFORM "))) lost.push("TRANSFORM");
  if (has("WINDOW")) lost.push("WINDOW");
  if (has("SECURITY DEFINER")) lost.push("SECURITY DEFINER");
  if (lines.some((l) => l.startsWith(" SET "))) lost.push("SET");
  if (has("COST")) lost.push("COST");
  if (has("ROWS")) lost.push("ROWS");
  if (has("PARALLEL")) lost.push("PARALLEL");
  if (has("LEAKPROOF")) lost.push("LEAKPROOF");
  if (has("SUPPORT")) lost.push("SUPPORT");
  const volatility = has("IMMUTABLE") ? "IMMUTABLE" : has("STABLE") ? "STABLE" : null;
  const strict = has("STRICT");

  // The body is quoted with a tag the server picked so that the body does not hold it.
  const body = /^AS (?:'(?:[^']|'')*', )?(\$[A-Za-z_]*\$)/m.exec(source);
  let bodyText = "";
  if (!body) {
    lost.push(/^BEGIN ATOMIC/m.test(source) || /^RETURN /m.test(source) ? "a BEGIN ATOMIC body" : "a body the form cannot read");
  } else {
    if (body[0].includes("'")) lost.push("an object file");
    const tag = body[1]!;
    const from = body.index + body[0].length;
    const to = source.lastIndexOf(tag);
    bodyText = to > from ? source.slice(from, to) : "";
  }

  return {
    action: {
      op: "create_or_replace",
      args,
      // A procedure has no RETURNS line.
      return_type: source !== "" ? (returns ?? null) : text(item.return_type) || null,
      language: language || "plpgsql",
      body: bodyText,
      volatility,
      strict,
    },
    notice: lost.length > 0 ? `This routine uses ${lost.join(", ")}, which this form cannot write again; edit it in a Query tab.` : null,
  };
}
