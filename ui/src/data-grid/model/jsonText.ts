// JSON documents as text. A document cell arrives as the text the server wrote for it, and is
// indented from that text, token by token: parsed, every number would keep a double's digits at
// most (12345678901234567890123 would read 1.2345678901234568e+22, 2.50 would read 2.5), and an
// object's repeated keys would go.

// A string with its escapes, a number, a literal, or one punctuation character. A string's
// plain runs are matched whole, not a character at a time: the web view's matcher took a
// microsecond a character over the alternation of one character or one escape.
const TOKEN = /\s*("[^"\\]*(?:\\.[^"\\]*)*"|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|true|false|null|[{}[\]:,])/y;

// The indented text is made in pieces of about this many characters.
const PIECE_CHARS = 64 * 1024;

/**
 * The document indented by `indent` blanks a level, in pieces as they are made, so that a
 * caller may stop early or pause between pieces. Returns false where the text stops being a
 * sequence of JSON tokens.
 */
function* indentedPieces(text: string, indent: number): Generator<string, boolean> {
  const token = new RegExp(TOKEN.source, "y");
  const read = (): string | null | undefined => {
    if (token.lastIndex >= text.length) return undefined;
    const at = token.lastIndex;
    const match = token.exec(text);
    if (match) return match[1]!;
    token.lastIndex = text.length;
    return text.slice(at).trim() === "" ? undefined : null;
  };
  let out = "";
  let depth = 0;
  let previous: string | undefined;
  const newline = () => `\n${" ".repeat(depth * indent)}`;
  for (let current = read(); current !== undefined; current = read()) {
    if (current === null) return false;
    if (current === "{" || current === "[") {
      const at = token.lastIndex;
      const next = read();
      token.lastIndex = at;
      out += current;
      if (next !== (current === "{" ? "}" : "]")) {
        depth += 1;
        out += newline();
      }
    } else if (current === "}" || current === "]") {
      if (previous !== "{" && previous !== "[") {
        depth -= 1;
        out += newline();
      }
      out += current;
    } else if (current === ",") {
      out += `,${newline()}`;
    } else if (current === ":") {
      out += ": ";
    } else {
      out += current;
    }
    previous = current;
    if (out.length >= PIECE_CHARS) {
      yield out;
      out = "";
    }
  }
  if (out !== "") yield out;
  return true;
}

/**
 * The document indented by `indent` blanks a level, as JSON.stringify(value, null, indent)
 * lays a value out, but with every string, number and key kept exactly as the text has them,
 * in its order. Null when the text is no JSON document.
 */
export function formatJsonText(text: string, indent = 2): string | null {
  try {
    JSON.parse(text);
  } catch {
    return null;
  }
  const pieces = indentedPieces(text, indent);
  let out = "";
  for (let step = pieces.next(); ; step = pieces.next()) {
    if (step.done) return step.value ? out : null;
    out += step.value;
  }
}

/** The first `limit` characters of the indented document, made no further; null for no document. */
export function formatJsonPrefix(text: string, limit: number, indent = 2): string | null {
  const pieces = indentedPieces(text, indent);
  let out = "";
  for (let step = pieces.next(); ; step = pieces.next()) {
    if (step.done) return step.value ? out : null;
    out += step.value;
    if (out.length >= limit) return out.slice(0, limit);
  }
}

/** The whole indented document, made a few pieces at a time so that the page keeps painting. */
export async function formatJsonInSteps(text: string, indent = 2): Promise<string | null> {
  const pieces = indentedPieces(text, indent);
  let out = "";
  for (;;) {
    for (let i = 0; i < 8; i++) {
      const step = pieces.next();
      if (step.done) return step.value ? out : null;
      out += step.value;
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}
