import { useEffect, useState } from "react";
import type { Settings } from "../api/types";
import { KeyCap, SettingSection } from "./controls";
import { EditIcon } from "../widgets/icons";
import {
  comboFromKeyPress,
  CUSTOMIZABLE_SHORTCUTS,
  displayCombo,
  shortcutsText,
  SYSTEM_SHORTCUTS,
} from "./shortcutCombo";
import { writeSetting } from "./writeSetting";
import { shortcutHint } from "../frame/keyHint";

// While a row records, every key press is ours: nothing else sees it.
function useRecorder(shortcuts: Readonly<Record<string, string>>) {
  const [recording, setRecording] = useState<string | null>(null);
  useEffect(() => {
    if (recording === null) return;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const combo = comboFromKeyPress(event);
      if (combo === null) return;
      setRecording(null);
      void writeSetting("shortcuts", shortcutsText(shortcuts, recording, combo));
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [recording, shortcuts]);
  return [recording, setRecording] as const;
}

export function ShortcutsTab({ settings }: { settings: Settings }) {
  const shortcuts = settings.shortcuts ?? {};
  const [recording, setRecording] = useRecorder(shortcuts);
  return (
    <>
      <SettingSection title="Customizable Shortcuts">
        <p className="settings-note">
          Point at an action (or Tab to it) and press the pencil button that appears, then the new key
          combination. Click a changed shortcut to reset it to default.
        </p>
        {CUSTOMIZABLE_SHORTCUTS.map(({ id, description }) => {
          const stored = shortcuts[id];
          const isRecording = recording === id;
          return (
            <div key={id} className="settings-shortcut-row" data-recording={isRecording || undefined}>
              <span className="settings-shortcut-row__description">{description}</span>
              <span className="settings-shortcut-row__keys">
                {isRecording ? (
                  <KeyCap>Listening…</KeyCap>
                ) : stored !== undefined ? (
                  <button
                    type="button"
                    className="link-button settings-shortcut-row__custom"
                    title="Reset to default"
                    onClick={() =>
                      void writeSetting("shortcuts", shortcutsText(shortcuts, id, null))
                    }
                  >
                    {displayCombo(stored)}
                  </button>
                ) : (
                  <KeyCap>{shortcutHint(id, undefined)}</KeyCap>
                )}
                <button
                  type="button"
                  className="icon-button settings-shortcut-row__record"
                  aria-label={`Record shortcut for ${description}`}
                  title="Record new shortcut"
                  onClick={() => setRecording(id)}
                >
                  <EditIcon size="0.875rem" />
                </button>
              </span>
            </div>
          );
        })}
      </SettingSection>
      <SettingSection title="System Shortcuts">
        <p className="settings-note">
          These shortcuts are standard across all applications and cannot be changed.
        </p>
        {SYSTEM_SHORTCUTS.map(({ description, keys }) => (
          <div key={description} className="settings-shortcut-row">
            <span className="settings-shortcut-row__description">{description}</span>
            <span className="settings-shortcut-row__keys">
              {keys.map((key) => (
                <KeyCap key={key}>{key}</KeyCap>
              ))}
            </span>
          </div>
        ))}
      </SettingSection>
    </>
  );
}
