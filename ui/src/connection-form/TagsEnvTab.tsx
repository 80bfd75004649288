import type { Folder, Tag } from "../api/types";
import { ENVIRONMENTS } from "../engines";
import { toggled } from "../stores/toggled";
import { folderPathLabel, orderedTags } from "../stores/catalog";
import { catalogStore } from "../stores/catalogStore";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { TagPicker } from "../widgets/TagPicker";
import type { TabProps } from "./fieldProps";

export interface TagsEnvTabProps extends TabProps {
  folders: readonly Folder[];
  tags: readonly Tag[];
}

export function TagsEnvTab({ state, patch, folders, tags }: TagsEnvTabProps) {
  const tagOrder = catalogStore((catalog) => catalog.tagOrder);
  return (
    <div className="cf-grid">
      <div className="cf-field">
        <label htmlFor="cf-env">Environment</label>
        <ChoiceSelect
          id="cf-env"
          className="field field--input"
          value={state.environment ?? ""}
          onChoose={(environment) => patch({ environment: environment || null })}
        >
          <option value="">None</option>
          {ENVIRONMENTS.map(({ value, label }) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </ChoiceSelect>
      </div>
      <div className="cf-field">
        <label htmlFor="cf-folder">Folder</label>
        <ChoiceSelect
          id="cf-folder"
          className="field field--input"
          value={state.folder_id ?? ""}
          onChoose={(folderId) => patch({ folder_id: folderId || null })}
        >
          <option value="">None</option>
          {folders.map((folder) => (
            <option key={folder.id} value={folder.id}>
              {folderPathLabel(folders, folder.id)}
            </option>
          ))}
        </ChoiceSelect>
      </div>
      <div className="cf-field cf-field--wide">
        <TagPicker
          tags={orderedTags(tags, tagOrder)}
          selectedIds={state.tag_ids}
          onToggle={(id) => patch({ tag_ids: toggled(state.tag_ids, id) })}
        />
      </div>
    </div>
  );
}
