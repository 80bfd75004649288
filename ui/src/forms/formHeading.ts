/** The header line of a form: its mode and kind, in capitals. */
export const formHeading = (mode: string, kind: string) => `${mode} ${kind}`.toUpperCase();
