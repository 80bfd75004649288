import type { FormKind } from "../stores/tabStore";

/** Where a type's list comes from. */
export type ListSource =
  | { command: "get_functions"; kind: "f" | "p" }
  | { command: "get_triggers" | "get_sequences" | "get_enums" | "get_indexes" | "get_constraints"; schema: true }
  | { command: "get_extensions" | "get_roles" }
  | { command: "get_hypertables" };

export type IconName =
  | "function"
  | "branch"
  | "list"
  | "tag"
  | "puzzle"
  | "layers"
  | "bookmark"
  | "checklist"
  | "shield";

export interface ObjectType {
  /** Also the plural in messages. */
  key: string;
  label: string;
  singular: string;
  /** Sent to the object commands and the object forms. */
  kind: FormKind;
  source: ListSource;
  icon: IconName;
}

/** The object types in the order of the type selector. */
export const OBJECT_TYPES: readonly ObjectType[] = [
  { key: "functions", label: "Functions", singular: "function", kind: "function", source: { command: "get_functions", kind: "f" }, icon: "function" },
  { key: "triggers", label: "Triggers", singular: "trigger", kind: "trigger", source: { command: "get_triggers", schema: true }, icon: "branch" },
  { key: "sequences", label: "Sequences", singular: "sequence", kind: "sequence", source: { command: "get_sequences", schema: true }, icon: "list" },
  { key: "enums", label: "Enums", singular: "enum", kind: "enum", source: { command: "get_enums", schema: true }, icon: "tag" },
  { key: "extensions", label: "Extensions", singular: "extension", kind: "extension", source: { command: "get_extensions" }, icon: "puzzle" },
  { key: "hypertables", label: "Hypertables", singular: "hypertable", kind: "table", source: { command: "get_hypertables" }, icon: "layers" },
  { key: "indexes", label: "Indexes", singular: "index", kind: "index", source: { command: "get_indexes", schema: true }, icon: "bookmark" },
  { key: "constraints", label: "Constraints", singular: "constraint", kind: "constraint", source: { command: "get_constraints", schema: true }, icon: "checklist" },
  { key: "procedures", label: "Procedures", singular: "procedure", kind: "procedure", source: { command: "get_functions", kind: "p" }, icon: "function" },
  { key: "roles", label: "Roles", singular: "role", kind: "role", source: { command: "get_roles" }, icon: "shield" },
];

export const DEFAULT_TYPE = "functions";

export const objectTypeOf = (key: string): ObjectType =>
  OBJECT_TYPES.find((type) => type.key === key) ?? OBJECT_TYPES[0]!;

/** The selector's types: hypertables only where the server has them. */
export const offeredTypes = (hypertablesAvailable: boolean | null): ObjectType[] =>
  OBJECT_TYPES.filter((type) => type.key !== "hypertables" || hypertablesAvailable === true);

/** Whether a type's list follows the current schema (roles and extensions belong to the database). */
export const listFollowsSchema = (key: string) => key !== "roles";
