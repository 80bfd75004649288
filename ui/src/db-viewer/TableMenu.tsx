import type { TableInfo } from "../api/types";
import { Fragment } from "react";
import { Menu, MenuItem, MenuSeparator } from "../widgets/Menu";
import { MoreIcon } from "../widgets/icons";
import type { Capabilities } from "../workspace/capabilities";
import { workspaceStore } from "../stores/workspaceStore";
import { menuEntriesFor, type MenuDialog } from "./tableMenuEntries";

export interface TableMenuProps {
  connectionId: string;
  table: TableInfo;
  capabilities: Capabilities;
  showDialog: (dialog: MenuDialog) => void;
  /** -1 where the list reaches the menu by its keys instead of by Tab. */
  triggerTabIndex?: number;
}

/** The row's "Table options": the entries of the menu table that the engine allows. */
export function TableMenu({ connectionId, table, capabilities, showDialog, triggerTabIndex }: TableMenuProps) {
  return (
    <Menu
      label={<MoreIcon size="0.9rem" />}
      ariaLabel="Table options"
      triggerClassName="viewer-row__menu"
      align="end"
      triggerTabIndex={triggerTabIndex}
    >
      {(close) =>
        menuEntriesFor(capabilities).map((entry) => (
          <Fragment key={entry.label}>
          {entry.dividerBefore && <MenuSeparator />}
          <MenuItem
            danger={entry.danger}
            onSelect={() => {
              close();
              void entry.run({
                connectionId,
                table,
                columns: () => workspaceStore.getState().loadColumns(table.schema, table.name),
                showDialog,
                capabilities,
              });
            }}
          >
            {entry.label}
          </MenuItem>
          </Fragment>
        ))
      }
    </Menu>
  );
}
