import type { Folder, Tag } from "../api/types";
import { ENVIRONMENTS } from "../engines";
import { toggled } from "../stores/toggled";
import { folderPathLabel } from "../stores/catalog";
import type { TabProps } from "./fieldProps";

export interface TagsEnvTabProps extends TabProps {
  folders: readonly Folder[];
  tags: readonly Tag[];
}

export function TagsEnvTab({ state, patch, folders, tags }: TagsEnvTabProps) {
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
        <span className="cf-label">Tags</span>
        <div className="cf-tags" role="group" aria-label="Tags">
          {tags.length === 0 && <span className="cf-help">No tags yet.</span>}
          {tags.map((tag) => (
            <label key={tag.id} className="cf-tag">
              <input
                type="checkbox"
                checked={state.tag_ids.includes(tag.id)}
                onChange={() => patch({ tag_ids: toggled(state.tag_ids, tag.id) })}
              />
              <span className="cf-tag__dot" style={{ background: tag.color }} />
              {tag.name}
            </label>
          ))}
        </div>
      </div>
    </div>
  );
}
