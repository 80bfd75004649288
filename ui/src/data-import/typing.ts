import type { CellValue } from "../api/types";

const NUMBER = /^-?\d+(\.\d+)?$/;

/**
 * A field's value for the insert. Only a number that reads back as the same
 * text becomes one: "007", "1.50", "-0" and integers beyond 2^53 stay text,
 * so no digits are lost.
 */
export function typedField(text: string): CellValue {
  if (text === "") return null;
  if (text === "true") return true;
  if (text === "false") return false;
  if (NUMBER.test(text)) {
    const number = Number(text);
    const integer = !text.includes(".");
    if (String(number) === text && (!integer || Number.isSafeInteger(number))) return number;
  }
  return text;
}
