import type { Settings } from "../api/types";
import { AccentPicker } from "./AccentPicker";
import { SettingRow, SettingSection, SettingSelect } from "./controls";
import { DemoActions } from "./DemoActions";
import { DownloadIcon, UploadIcon } from "../widgets/icons";
import { catalogStore } from "../stores/catalogStore";
import { FONT_SIZES, PAGE_SIZES, REFRESH_RATES } from "./options";
import { exportSettingsToFile, importSettingsFromFile } from "./settingsFile";
import { ThemePicker } from "./ThemePicker";

export function GeneralTab({ settings }: { settings: Settings }) {
  const folders = catalogStore((state) => state.folders);
  const folderChoices = [
    { label: "None", value: "" },
    ...folders.map((folder) => ({ label: folder.name, value: folder.id })),
  ];
  return (
    <>
      <SettingSection title="Appearance">
        <SettingRow title="Theme" description="Choose your preferred appearance.">
          <ThemePicker value={settings.theme} />
        </SettingRow>
        <SettingSelect
          title="Font size"
          description="Adjust the application font size."
          settingKey="font_size"
          value={settings.font_size}
          choices={FONT_SIZES}
        />
        <SettingRow title="Accent color" description="Used for buttons, active states, and highlights.">
          <AccentPicker value={settings.accent_color} />
        </SettingRow>
      </SettingSection>
      <SettingSection title="Workspace">
        <SettingSelect
          title="Default folder"
          description="Select the folder to show on startup."
          settingKey="default_folder_id"
          value={settings.default_folder_id ?? ""}
          choices={folderChoices}
        />
      </SettingSection>
      <SettingSection title="Table defaults">
        <SettingSelect
          title="Auto-refresh rate"
          description="How often tables auto-refresh by default."
          settingKey="table_refresh_rate"
          value={String(settings.table_refresh_rate)}
          choices={REFRESH_RATES}
        />
        <SettingSelect
          title="Rows per page"
          description="Default number of rows shown per page."
          settingKey="table_page_size"
          value={String(settings.table_page_size)}
          choices={PAGE_SIZES}
        />
      </SettingSection>
      <SettingSection title="Data">
        <SettingRow title="Export settings" description="Save your settings to a JSON file.">
          <button type="button" className="btn" onClick={() => void exportSettingsToFile()}>
            <DownloadIcon size="1rem" />
            Export settings
          </button>
        </SettingRow>
        <SettingRow
          title="Import settings"
          description="Restore settings from a previously exported JSON file."
        >
          <button type="button" className="btn" onClick={() => void importSettingsFromFile()}>
            <UploadIcon size="1rem" />
            Import settings
          </button>
        </SettingRow>
      </SettingSection>
      <SettingSection title="Demo">
        <DemoActions />
      </SettingSection>
    </>
  );
}
