// The fixed choices of the screen, in display order: what is shown, what is written.

export interface Choice {
  label: string;
  value: string;
}

const same = (values: readonly (string | number)[]): Choice[] =>
  values.map((v) => ({ label: String(v), value: String(v) }));

export const THEMES = [
  { label: "Light", value: "light" },
  { label: "Dark", value: "dark" },
  { label: "System", value: "system" },
] as const satisfies readonly Choice[];

export const FONT_SIZES: Choice[] = [
  { label: "Small", value: "small" },
  { label: "Medium", value: "medium" },
  { label: "Large", value: "large" },
];

export const ACCENT_COLORS = [
  "#2563EB",
  "#3B82F6",
  "#06B6D4",
  "#22C55E",
  "#F59E0B",
  "#EF4444",
  "#EC4899",
  "#D946EF",
  "#8B5CF6",
  "#64748B",
] as const;

export const REFRESH_RATES: Choice[] = [
  { label: "Off", value: "0" },
  { label: "5 seconds", value: "5000" },
  { label: "10 seconds", value: "10000" },
  { label: "30 seconds", value: "30000" },
  { label: "1 minute", value: "60000" },
  { label: "5 minutes", value: "300000" },
];

export const PAGE_SIZES: Choice[] = [50, 100, 200, 500].map((n) => ({
  label: `${n} rows`,
  value: String(n),
}));

export const EDITOR_FONT_SIZES = same([8, 10, 11, 12, 13, 14, 16, 18, 20, 24]);

export const EDITOR_FONT_FAMILIES = same([
  "Space Mono",
  "Fira Code",
  "Menlo",
  "Monaco",
  "Consolas",
  "JetBrains Mono",
  "monospace",
]);

export const WORD_WRAP: Choice[] = [
  { label: "Off", value: "off" },
  { label: "On", value: "on" },
];

export const TAB_SIZES = same([2, 4, 6, 8]);
