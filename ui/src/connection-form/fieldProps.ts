import type { FormState } from "./formState";

export interface TabProps {
  state: FormState;
  patch: (changes: Partial<FormState>) => void;
}

/** Text inputs: emptied means "not given". */
export const textOrNull = (value: string) => (value === "" ? null : value);

/** Numeric inputs: emptied means "not given", anything else is taken as a number. */
export const numberOrNull = (value: string) => (value === "" ? null : Number(value));
