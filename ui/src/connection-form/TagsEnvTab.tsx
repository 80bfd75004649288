import type { Folder, Tag } from "../api/types";
import { ENVIRONMENTS } from "../engines";
import { toggled } from "../stores/toggled";
import { folderPathLabel, orderedTags } from "../stores/catalog";
import { catalogStore } from "../stores/catalogStore";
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
        <select
          id="cf-env"
          className="field field--input"
          value={state.environment ?? ""}
          onChange={(event) => patch({ environment: event.target.value || null })}
        >
          <option value="">None</option>
          {ENVIRONMENTS.map(({ value, label }) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </div>
      <div className="cf-field">
        <label htmlFor="cf-folder">Folder</label>
        <select
          id="cf-folder"
          className="field field--input"
          value={state.folder_id ?? ""}
          onChange={(event) => patch({ folder_id: event.target.value || null })}
        >
          <option value="">None</option>
          {folders.map((folder) => (
            <option key={folder.id} value={folder.id}>
              {folderPathLabel(folders, folder.id)}
            </option>
          ))}
        </select>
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
