import type { FormKind } from "../stores/tabStore";

/** The builder's text for any blank name it checks: it does not say which. */
export const BLANK_NAME = "Name must not be empty";

const capitalised = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

/**
 * The error a kind's form shows for its request. The builder's bare blank-name text, while the
 * form's own name is blank, is about that name: it shows only once the form has been typed in
 * (a fresh create form is blank by design), and then names its field ("Sequence name must not
 * be empty"). Any other error shows as it came.
 */
export function formErrorText(error: string | null, kind: FormKind, params: { name?: unknown }, touched: boolean): string | null {
  const ownNameBlank = typeof params.name === "string" && params.name.trim() === "";
  if (error !== BLANK_NAME || !ownNameBlank) return error;
  return touched ? `${capitalised(kind)} name must not be empty` : null;
}
