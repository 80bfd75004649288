import type { Settings } from "../api/types";
import { SettingSection, SettingSelect, SettingSwitch } from "./controls";
import { EDITOR_FONT_FAMILIES, EDITOR_FONT_SIZES, TAB_SIZES, WORD_WRAP } from "./options";

export function EditorTab({ settings }: { settings: Settings }) {
  return (
    <SettingSection title="SQL editor">
      <SettingSelect
        title="Font size"
        description="Editor font size in pixels"
        settingKey="editor_font_size"
        value={String(settings.editor_font_size)}
        choices={EDITOR_FONT_SIZES}
      />
      <SettingSelect
        title="Font family"
        description="Monospace font for the SQL editor"
        settingKey="editor_font_family"
        value={settings.editor_font_family}
        choices={EDITOR_FONT_FAMILIES}
      />
      <SettingSelect
        title="Word wrap"
        description="Wrap long lines in the editor"
        settingKey="editor_word_wrap"
        value={settings.editor_word_wrap}
        choices={WORD_WRAP}
      />
      <SettingSwitch
        title="Minimap"
        description="Show the code minimap"
        settingKey="editor_minimap"
        checked={settings.editor_minimap}
      />
      <SettingSelect
        title="Tab size"
        description="Spaces per indentation level"
        settingKey="editor_tab_size"
        value={String(settings.editor_tab_size)}
        choices={TAB_SIZES}
      />
    </SettingSection>
  );
}
