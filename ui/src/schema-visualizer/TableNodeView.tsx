import { Handle, Position, type Node, type NodeProps } from "@xyflow/react";
import { memo } from "react";
import { typeLabel } from "../data-grid/model/typeLabel";
import { ChevronDownIcon, ChevronRightIcon, KeyIcon, LinkIcon, TableIcon, ViewIcon } from "../widgets/icons";
import { sourceHandleId, targetHandleId, visibleColumns, type TableNodeData } from "./diagramModel";
import { diagramStore } from "./diagramStore";

export type TableFlowNode = Node<TableNodeData, "table">;

/** One table's box: its header and column rows, with a connection point on each key row. */
export const TableNodeView = memo(function TableNodeView({ id, data, selected }: NodeProps<TableFlowNode>) {
  const { table, collapsed } = data;
  const { columns, hidden } = visibleColumns(table, collapsed);
  const title = `${table.schema}.${table.name}`;
  return (
    <div className={selected ? "diagram-node diagram-node--selected" : "diagram-node"} data-table={table.name}>
      <div className="diagram-node__header">
        {table.table_type === "VIEW" ? <ViewIcon size="0.85rem" /> : <TableIcon size="0.85rem" />}
        <span className="diagram-node__title" title={title}>
          {title}
        </span>
        <button
          type="button"
          className="diagram-node__toggle nodrag"
          aria-label={collapsed ? "Expand columns" : "Collapse columns"}
          onClick={() => diagramStore.getState().toggleCollapsed(id)}
        >
          {collapsed ? <ChevronRightIcon size="0.8rem" /> : <ChevronDownIcon size="0.8rem" />}
        </button>
      </div>
      {columns.map((column) => (
        <div key={column.name} className="diagram-node__row" data-column={column.name}>
          {column.is_pk && (
            <Handle type="target" position={Position.Left} id={targetHandleId(column.name)} isConnectable={false} />
          )}
          <span className="diagram-node__key">
            {column.is_pk ? (
              <KeyIcon size="0.75rem" className="diagram-node__pk" label="Primary key" />
            ) : column.is_fk ? (
              <LinkIcon size="0.75rem" className="diagram-node__fk" label="Foreign key" />
            ) : null}
          </span>
          <span className="diagram-node__name" title={column.name}>
            {column.name}
          </span>
          <span className="diagram-node__type" title={column.data_type}>
            {typeLabel(column.data_type)}
          </span>
          {column.is_fk && (
            <Handle type="source" position={Position.Right} id={sourceHandleId(column.name)} isConnectable={false} />
          )}
        </div>
      ))}
      {hidden > 0 && <div className="diagram-node__more">{`+${hidden} more columns`}</div>}
    </div>
  );
});
