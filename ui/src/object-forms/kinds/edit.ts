import type { KindFormProps, Params } from "./types";

/** Field readers and writers of one kind form over its params. */
export function formEditor({ params, setParams }: KindFormProps) {
  const p = params as Params;
  const action = p.action;
  return {
    p,
    action,
    text: (key: string) => (typeof action[key] === "string" ? (action[key] as string) : ""),
    optional: (key: string) => (typeof action[key] === "string" ? (action[key] as string) : null),
    list: (key: string) => (Array.isArray(action[key]) ? (action[key] as string[]) : []),
    bool: (key: string) => action[key] === true,
    /** Changes fields of the request itself (schema, name, table). */
    set: (patch: Record<string, unknown>) => setParams({ ...p, ...patch }),
    /** Changes fields of the action. */
    act: (patch: Record<string, unknown>) => setParams({ ...p, action: { ...action, ...patch } }),
    /** A new operation: the action holds only what `keep` names besides it. */
    switchOp: (op: string, keep: readonly string[] = []) =>
      setParams({
        ...p,
        action: { op, ...Object.fromEntries(keep.filter((k) => k in action).map((k) => [k, action[k]])) },
      }),
  };
}
