export interface EnvironmentInfo {
  value: string;
  label: string;
  tone: "red" | "amber" | "green" | "neutral";
}

/** The environments a connection is given in the form, in the order selects list them. */
export const ENVIRONMENTS: readonly EnvironmentInfo[] = [
  { value: "production", label: "Production", tone: "red" },
  { value: "staging", label: "Staging", tone: "amber" },
  { value: "development", label: "Development", tone: "green" },
];

/** The badge for an environment; none for an empty one. */
export function environmentInfo(environment: string | null): EnvironmentInfo | null {
  if (!environment) return null;
  return (
    ENVIRONMENTS.find((known) => known.value === environment) ?? {
      value: environment,
      label: environment,
      tone: "neutral",
    }
  );
}
