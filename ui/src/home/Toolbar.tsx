import { viewStore } from "../stores/viewStore";
import {
  ChevronDownIcon,
  FolderPlusIcon,
  MoveIcon,
  PlusIcon,
  SettingsIcon,
  TransferIcon,
} from "../widgets/icons";
import { Menu, MenuItem, MenuSeparator } from "../widgets/Menu";
import { FiltersMenu } from "./FiltersMenu";
import { exportConnectionsToFile, importConnectionsFromFile } from "./importExport";
import { TagsMenu } from "./TagsMenu";

export interface ToolbarProps {
  onNewFolder: () => void;
  onMove: () => void;
  onSelectAll: () => void;
  onDeleteSelection: () => void;
}

/** The row of actions under the heading. */
export function Toolbar({ onNewFolder, onMove, onSelectAll, onDeleteSelection }: ToolbarProps) {
  const selectedCount = viewStore((state) => state.selectedItemIds.length);
  const view = () => viewStore.getState();

  return (
    <div className="home-toolbar" role="toolbar" aria-label="Connections">
      <div className="home-toolbar__group">
        <button type="button" className="btn btn--primary" onClick={() => view().setActiveView("new-connection")}>
          <PlusIcon size="1rem" />
          <span>New Connection</span>
        </button>
        <TagsMenu />
        <FiltersMenu />
        <button type="button" className="btn btn--ghost" onClick={onNewFolder}>
          <FolderPlusIcon size="1rem" />
          <span>New Folder</span>
        </button>
        {selectedCount > 0 && (
          <>
            <span className="home-toolbar__divider" aria-hidden="true" />
            <button type="button" className="btn btn--ghost" onClick={onMove}>
              <MoveIcon size="1rem" />
              <span>Move to folder</span>
            </button>
            <Menu
              triggerClassName="btn btn--selection"
              label={
                <>
                  <span>{selectedCount} selected</span>
                  <ChevronDownIcon size="0.9rem" className="btn__chevron" />
                </>
              }
            >
              {(close) => (
                <>
                  <MenuItem onSelect={() => (close(), onSelectAll())}>Select All</MenuItem>
                  <MenuItem onSelect={() => (close(), view().clearSelection())}>Clear Selection</MenuItem>
                  <MenuSeparator />
                  <MenuItem danger onSelect={() => (close(), onDeleteSelection())}>
                    Delete ({selectedCount})
                  </MenuItem>
                </>
              )}
            </Menu>
          </>
        )}
      </div>
      <div className="home-toolbar__group">
        <Menu
          align="end"
          label={
            <>
              <TransferIcon size="1rem" />
              <span>Import / Export</span>
              <ChevronDownIcon size="0.9rem" className="btn__chevron" />
            </>
          }
        >
          {(close) => (
            <>
              <MenuItem onSelect={() => (close(), void importConnectionsFromFile())}>Import Connections</MenuItem>
              <MenuItem onSelect={() => (close(), void exportConnectionsToFile())}>Export Connections</MenuItem>
            </>
          )}
        </Menu>
        <button type="button" className="btn btn--ghost" onClick={() => view().openSettings()}>
          <SettingsIcon size="1rem" />
          <span>Settings</span>
        </button>
      </div>
    </div>
  );
}
