import Papa from "papaparse";

export interface ParsedImport {
  headers: string[];
  /** Text fields, each row as long as the headers. */
  rows: string[][];
}

export const MAX_IMPORT_CHARS = 100 * 1024 * 1024;
export const MAX_IMPORT_ROWS = 100_000;

/** A refusal whose message the dialog shows as it is. */
export class ImportError extends Error {}

const isBlank = (text: string) => text.search(/\S/) < 0;

/** A record cut or padded with empty fields to the header count. */
function fitted(record: string[], width: number): string[] {
  if (record.length === width) return record;
  if (record.length > width) return record.slice(0, width);
  return record.concat(Array<string>(width - record.length).fill(""));
}

/**
 * CSV records. The delimiter is fixed: left to guess, the reader splits on ";"
 * or tabs. The records end on the first line-break style found.
 */
export function readCsv(text: string): ParsedImport {
  const body = text.startsWith("\uFEFF") ? text.slice(1) : text;
  if (isBlank(body)) throw new ImportError("CSV input is empty");
  const records = Papa.parse<string[]>(body, { delimiter: ",", header: false, skipEmptyLines: false }).data;
  // The reader adds an empty record after a final line break.
  const last = records.at(-1);
  if (last && last.length === 1 && last[0] === "" && /[\r\n]$/.test(body)) records.pop();
  if (records.length === 0) throw new ImportError("CSV input is empty");
  const headers = records[0]!;
  const rows: string[][] = new Array(records.length - 1);
  for (let i = 1; i < records.length; i++) rows[i - 1] = fitted(records[i]!, headers.length);
  return { headers, rows };
}

/** A JSON member's value as a field: objects and arrays as their JSON text. */
function fieldText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

export function readJson(text: string): ParsedImport {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new ImportError("Invalid JSON");
  }
  let records: unknown[];
  if (Array.isArray(value)) {
    records = value;
  } else if (value !== null && typeof value === "object") {
    const members = Object.values(value);
    records = members.length === 1 && Array.isArray(members[0]) ? members[0] : [value];
  } else {
    records = [value];
  }
  const objectOf = (record: unknown): Record<string, unknown> =>
    record !== null && typeof record === "object" && !Array.isArray(record) ? (record as Record<string, unknown>) : {};
  const headers = records.length > 0 ? Object.keys(objectOf(records[0])) : [];
  const rows = records.map((record) => {
    const object = objectOf(record);
    return headers.map((header) => (Object.hasOwn(object, header) ? fieldText(object[header]) : ""));
  });
  return { headers, rows };
}

/** Reads a chosen file's text as JSON or CSV, with the size and row limits. */
export function readImport(text: string): ParsedImport {
  if (text.length > MAX_IMPORT_CHARS) throw new ImportError("File exceeds 100 MB limit");
  // Looked for rather than trimmed: trimming copies the whole text.
  const first = text.search(/\S/);
  if (first < 0) throw new ImportError("Import input is empty");
  const parsed = text[first] === "[" || text[first] === "{" ? readJson(text) : readCsv(text);
  if (parsed.rows.length > MAX_IMPORT_ROWS) {
    const n = parsed.rows.length.toLocaleString();
    throw new ImportError(`File has ${n} rows; limit is ${MAX_IMPORT_ROWS.toLocaleString()}`);
  }
  return parsed;
}
