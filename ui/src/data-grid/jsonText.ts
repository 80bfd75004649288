// JSON documents as text. A document cell arrives as the text the server wrote for it, and is
// indented from that text, token by token: parsed, every number would keep a double's digits at
// most (12345678901234567890123 would read 1.2345678901234568e+22, 2.50 would read 2.5), and an
// object's repeated keys would go.

// A string with its escapes, a number, a literal, or one punctuation character.
const TOKEN = /\s*("(?:[^"\\]|\\.)*"|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|true|false|null|[{}[\]:,])/y;

function tokens(text: string): string[] | null {
  const out: string[] = [];
  TOKEN.lastIndex = 0;
  while (TOKEN.lastIndex < text.length) {
    const at = TOKEN.lastIndex;
    const match = TOKEN.exec(text);
    if (!match) return text.slice(at).trim() === "" ? out : null;
    out.push(match[1]!);
  }
  return out;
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
  const parts = tokens(text);
  if (!parts) return null;
  let out = "";
  let depth = 0;
  const newline = () => `\n${" ".repeat(depth * indent)}`;
  parts.forEach((token, i) => {
    const next = parts[i + 1];
    if (token === "{" || token === "[") {
      const empty = next === (token === "{" ? "}" : "]");
      out += token;
      if (!empty) {
        depth += 1;
        out += newline();
      }
    } else if (token === "}" || token === "]") {
      const previous = parts[i - 1];
      if (previous !== "{" && previous !== "[") {
        depth -= 1;
        out += newline();
      }
      out += token;
    } else if (token === ",") {
      out += `,${newline()}`;
    } else if (token === ":") {
      out += ": ";
    } else {
      out += token;
    }
  });
  return out;
}
