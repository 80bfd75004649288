import { useEffect, useState } from "react";
import type { Settings } from "../api/types";
import { viewStore } from "../stores/viewStore";
import { AdvancedTab } from "./AdvancedTab";
import { EditorTab } from "./EditorTab";
import { GeneralTab } from "./GeneralTab";
import { ArrowLeftIcon } from "../widgets/icons";
import { settingsStore } from "../stores/settingsStore";
import { ShortcutsTab } from "./ShortcutsTab";
import { SETTINGS_TABS, type SettingsTabId } from "./tabs";
import { TagsTab } from "./TagsTab";
import "./settings.css";

const FADE_MS = 150;

function Panel({ tab, settings }: { tab: SettingsTabId; settings: Settings | null }) {
  if (tab === "tags") return <TagsTab />;
  // The record's panels wait for the record.
  if (settings === null) return null;
  switch (tab) {
    case "general":
      return <GeneralTab settings={settings} />;
    case "editor":
      return <EditorTab settings={settings} />;
    case "shortcuts":
      return <ShortcutsTab settings={settings} />;
    case "advanced":
      return <AdvancedTab settings={settings} />;
  }
}

// The old panel fades out, then the new one fades in.
function useFadedTab(tab: SettingsTabId) {
  const [shown, setShown] = useState(tab);
  const [fading, setFading] = useState(false);
  useEffect(() => {
    if (tab === shown) return;
    setFading(true);
    const timer = setTimeout(() => {
      setShown(tab);
      setFading(false);
    }, FADE_MS);
    return () => clearTimeout(timer);
  }, [tab, shown]);
  return [shown, fading] as const;
}

/** The preferences in five tabs; closing returns to the view it was opened from. */
export function SettingsScreen({ onClose }: { onClose?: () => void } = {}) {
  const settings = settingsStore((state) => state.settings);
  const [tab, setTab] = useState<SettingsTabId>("general");
  const [shown, fading] = useFadedTab(tab);
  const close = onClose ?? (() => viewStore.getState().closeSettings());

  useEffect(() => {
    void settingsStore.getState().load();
  }, []);

  const label = SETTINGS_TABS.find((t) => t.id === shown)?.label ?? "";
  return (
    <div className="settings-screen">
      <nav className="settings-nav">
        <button type="button" className="settings-nav__back" onClick={close}>
          <ArrowLeftIcon size="1rem" />
          Back
        </button>
        <div className="settings-nav__heading">Settings</div>
        <div role="tablist" aria-label="Settings sections" aria-orientation="vertical" className="settings-nav__tabs">
          {SETTINGS_TABS.map((t) => (
            <button
              key={t.id}
              type="button"
              role="tab"
              id={`settings-tab-${t.id}`}
              aria-selected={tab === t.id}
              aria-controls="settings-panel"
              className="settings-nav__tab"
              onClick={() => setTab(t.id)}
            >
              {t.icon}
              {t.label}
            </button>
          ))}
        </div>
      </nav>
      <div className="settings-main">
        <div
          id="settings-panel"
          role="tabpanel"
          aria-labelledby={`settings-tab-${shown}`}
          className="settings-panel"
          data-fading={fading || undefined}
        >
          <header className="settings-panel__header">
            <h2 className="settings-panel__title">{label}</h2>
          </header>
          <Panel tab={shown} settings={settings} />
        </div>
      </div>
    </div>
  );
}
