import type { FormTab } from "../../stores/tabStore";

/** What the host hands every kind form: the request, and how to replace it. */
export interface KindFormProps<P = Record<string, unknown>> {
  params: P;
  /** Replaces the tab's params, which asks for a new preview. */
  setParams: (params: P) => void;
  tab: FormTab;
}

/** The action of a request, as the forms read it. */
export type Action = Record<string, unknown> & { op: string };

/** A request record: schema, name, action and the kind's own keys. */
export type Params = Record<string, unknown> & { schema: string; name: string; action: Action };
