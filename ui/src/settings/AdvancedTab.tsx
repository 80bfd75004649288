import type { Settings } from "../api/types";
import { SettingSection, SettingSwitch } from "./controls";
import { DefaultPortInput } from "./DefaultPortInput";
import { ENGINES, FALLBACK_PORTS } from "../engines";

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
        {ENGINES.filter((engine) => engine.portSetting).map(({ label, id }) => (
          <DefaultPortInput key={id} label={label} engine={id} ports={ports} />
        ))}
      </SettingSection>
    </>
  );
}
