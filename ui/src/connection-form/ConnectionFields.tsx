import { useState, type ReactNode } from "react";
import type { Folder, Tag } from "../api/types";
import type { TabProps } from "./fieldProps";
import { GeneralTab } from "./GeneralTab";
import { SshSslTab } from "./SshSslTab";
import { Tabs } from "../widgets/Tabs";
import { TagsEnvTab } from "./TagsEnvTab";

export interface ConnectionFieldsProps extends TabProps {
  folders: readonly Folder[];
  tags: readonly Tag[];
  onConnectionString: (text: string) => void;
  urlNote?: ReactNode;
}

const TABS = ["General", "Tags & Env", "SSH / SSL"] as const;

/** The fields both the new-connection view and the edit dialog show. */
export function ConnectionFields({ folders, tags, onConnectionString, urlNote, ...tab }: ConnectionFieldsProps) {
  const [active, setActive] = useState<(typeof TABS)[number]>("General");
  return (
    <div className="cf-fields">
      <div className="cf-field">
        <label htmlFor="cf-name">Connection Label</label>
        <input
          id="cf-name"
          className="field field--input"
          placeholder="My Production Database"
          value={tab.state.name}
          onChange={(event) => tab.patch({ name: event.target.value })}
        />
      </div>
      <Tabs tabs={TABS} active={active} onSelect={setActive} />
      <div className="cf-panel" role="tabpanel" aria-label={active}>
        {active === "General" && (
          <GeneralTab {...tab} onConnectionString={onConnectionString} urlNote={urlNote} />
        )}
        {active === "Tags & Env" && <TagsEnvTab {...tab} folders={folders} tags={tags} />}
        {active === "SSH / SSL" && <SshSslTab {...tab} />}
      </div>
    </div>
  );
}
