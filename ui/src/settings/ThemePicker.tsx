import { THEMES } from "./options";
import { writeSetting } from "./writeSetting";

interface Palette {
  canvas: string;
  surface: string;
  sidebar: string;
  text: string;
  muted: string;
}

const PREVIEW: Record<"light" | "dark", Palette> = {
  light: { canvas: "#FAFAFA", surface: "#FFFFFF", sidebar: "#E4E4E7", text: "#18181B", muted: "#71717A" },
  dark: { canvas: "#0A0A0B", surface: "#18181B", sidebar: "#27272A", text: "#FAFAFA", muted: "#A1A1AA" },
};
const PREVIEW_ACCENT = "#2563EB";

// A miniature of the interface: sidebar, a card with text lines and an accent button.
function MiniWindow({ palette }: { palette: Palette }) {
  return (
    <svg viewBox="0 0 120 72" className="settings-theme-card__art" aria-hidden="true">
      <rect width="120" height="72" fill={palette.canvas} />
      <rect width="30" height="72" fill={palette.sidebar} />
      <rect x="6" y="8" width="18" height="4" rx="2" fill={palette.muted} />
      <rect x="6" y="17" width="14" height="4" rx="2" fill={palette.muted} opacity="0.6" />
      <rect x="38" y="10" width="74" height="52" rx="5" fill={palette.surface} />
      <rect x="45" y="18" width="40" height="5" rx="2.5" fill={palette.text} />
      <rect x="45" y="28" width="56" height="4" rx="2" fill={palette.muted} />
      <rect x="45" y="36" width="48" height="4" rx="2" fill={palette.muted} />
      <rect x="45" y="47" width="24" height="8" rx="3" fill={PREVIEW_ACCENT} />
    </svg>
  );
}

function Preview({ theme }: { theme: string }) {
  if (theme === "system") {
    return (
      <span className="settings-theme-card__preview settings-theme-card__preview--split">
        <MiniWindow palette={PREVIEW.dark} />
        <span className="settings-theme-card__right-half">
          <MiniWindow palette={PREVIEW.light} />
        </span>
      </span>
    );
  }
  return (
    <span className="settings-theme-card__preview">
      <MiniWindow palette={theme === "light" ? PREVIEW.light : PREVIEW.dark} />
    </span>
  );
}

export function ThemePicker({ value }: { value: string }) {
  return (
    <div role="radiogroup" aria-label="Theme" className="settings-theme-picker">
      {THEMES.map((theme) => (
        <button
          key={theme.value}
          type="button"
          role="radio"
          aria-checked={value === theme.value}
          className="settings-theme-card"
          onClick={() => void writeSetting("theme", theme.value)}
        >
          <Preview theme={theme.value} />
          <span className="settings-theme-card__label">{theme.label}</span>
        </button>
      ))}
    </div>
  );
}
