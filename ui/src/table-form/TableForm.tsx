import type { FormTab } from "../stores/tabStore";

/** The table form (columns, keys, options); filled in below. */
export default function TableForm({ tab }: { tab: FormTab }) {
  return <section className="object-form" aria-label={tab.form.title} />;
}
