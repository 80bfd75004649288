import type { Settings } from "../api/types";
import { SettingSection, SettingSwitch } from "./controls";
import { DefaultPortInput } from "./DefaultPortInput";
import { DEFAULT_PORT_ENGINES, FALLBACK_PORTS } from "./options";

export function AdvancedTab({ settings }: { settings: Settings }) {
  const ports = settings.default_ports ?? FALLBACK_PORTS;
  return (
    <>
      <SettingSection title="Safety">
        <SettingSwitch
          title="Confirm before delete"
          description="Show a confirmation dialog before deleting connections or folders."
          settingKey="confirm_before_delete"
          checked={settings.confirm_before_delete}
        />
      </SettingSection>
      <SettingSection title="Default ports">
        {DEFAULT_PORT_ENGINES.map(({ label, engine }) => (
          <DefaultPortInput key={engine} label={label} engine={engine} ports={ports} />
        ))}
      </SettingSection>
    </>
  );
}
