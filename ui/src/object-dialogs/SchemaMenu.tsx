import { useCallback, useState } from "react";
import * as api from "../api";
import { refreshExplorer } from "../workspace/RefreshButton";
import { DependentsList, type Dependent } from "../forms/DependenciesDialog";
import { errorText } from "../shell/errorText";
import { toastStore } from "../stores/toastStore";
import { workspaceStore } from "../stores/workspaceStore";
import { Modal } from "../widgets/Modal";
import { Menu, MenuItem } from "../widgets/Menu";
import { MoreIcon, PlusIcon } from "../widgets/icons";
import "./objectDialogs.css";

type Open =
  | { kind: "create" }
  | { kind: "rename"; schema: string }
  | { kind: "drop"; schema: string; dependents: Dependent[] };

/** Whether the typed confirmation allows the drop: exactly the name, letter case and spaces included. */
export const confirmsDrop = (typed: string, schema: string) => typed === schema;

function NameDialog(props: {
  title: string;
  text: string;
  placeholder: string;
  action: string;
  send: (name: string) => Promise<unknown>;
  onDone: () => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = () => {
    setError(null);
    setBusy(true);
    props.send(name).then(
      () => {
        setBusy(false);
        props.onDone();
      },
      (reason: unknown) => {
        setBusy(false);
        setError(errorText(reason));
      },
    );
  };
  return (
    <Modal
      title={props.title}
      onClose={props.onCancel}
      width="prompt"
      footer={
        <>
          <button type="button" className="btn" onClick={props.onCancel}>
            Cancel
          </button>
          <button type="button" className="btn btn--primary" disabled={busy} onClick={submit}>
            {props.action}
          </button>
        </>
      }
    >
      <p>{props.text}</p>
      <input
        className="field field--input"
        placeholder={props.placeholder}
        aria-label={props.placeholder}
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !busy) submit();
        }}
      />
      {error !== null && (
        <p className="object-dialog__error" role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}

function DropSchemaDialogs(props: {
  connectionId: string;
  schema: string;
  dependents: Dependent[];
  onDone: () => void;
  onCancel: () => void;
}) {
  const [typed, setTyped] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const cascade = props.dependents.length > 0;
  const drop = () => {
    if (cascade && !confirmsDrop(typed, props.schema)) {
      setError("Name does not match");
      return;
    }
    setError(null);
    setBusy(true);
    api.dropSchema(props.connectionId, props.schema, cascade).then(
      () => {
        setBusy(false);
        toastStore.getState().notify(`Schema ${props.schema} dropped`, "success");
        props.onDone();
      },
      (reason: unknown) => {
        setBusy(false);
        setError(errorText(reason));
      },
    );
  };
  // One dialog: what the drop takes with it is listed in the confirmation itself.
  return (
    <>
      <Modal
        title={`Drop Schema: ${props.schema}`}
        onClose={props.onCancel}
        width="prompt"
        footer={
          <>
            <button type="button" className="btn" onClick={props.onCancel}>
              Cancel
            </button>
            <button type="button" className="btn btn--danger" disabled={busy} onClick={drop}>
              Drop Schema
            </button>
          </>
        }
      >
        {cascade ? (
          <>
            <p className="object-dialog__warning">The following depend on this schema and will be removed with CASCADE:</p>
            <DependentsList dependents={props.dependents} />
            <p>Type the schema name to confirm the CASCADE drop.</p>
            <input
              className="field field--input"
              placeholder="Type the schema name"
              aria-label="Type the schema name"
              value={typed}
              onChange={(event) => {
                setTyped(event.target.value);
                setError(null);
              }}
            />
          </>
        ) : (
          <p>No dependencies — drop this empty schema?</p>
        )}
        {error !== null && (
          <p className="object-dialog__error" role="alert">
            {error}
          </p>
        )}
      </Modal>
    </>
  );
}

/** "New schema" and the current schema's menu (rename, drop), at the end of the picker row. */
export function SchemaMenu({ connectionId }: { connectionId: string }) {
  const current = workspaceStore((state) => state.currentSchema);
  const [open, setOpen] = useState<Open | null>(null);
  const close = useCallback(() => setOpen(null), []);
  const done = useCallback(() => {
    setOpen(null);
    void refreshExplorer(connectionId).catch(() => undefined);
  }, [connectionId]);
  const startDrop = (schema: string) =>
    api.getObjectDependencies(connectionId, schema, "schema", schema).then(
      (found) =>
        setOpen({
          kind: "drop",
          schema,
          dependents: (Array.isArray(found) ? found : []).map((d) => ({
            name: typeof d.name === "string" ? d.name : "",
            class: typeof d.class === "string" ? d.class : "",
          })),
        }),
      () => undefined,
    );
  return (
    <div className="schema-menu">
      <button type="button" className="viewer-tool" aria-label="New schema" title="New schema" onClick={() => setOpen({ kind: "create" })}>
        <PlusIcon size="0.85rem" />
      </button>
      {current !== null && (
        <Menu label={<MoreIcon size="0.85rem" />} ariaLabel="Schema menu" triggerClassName="viewer-tool" align="end">
          {(closeMenu) => (
            <>
              <MenuItem
                onSelect={() => {
                  closeMenu();
                  setOpen({ kind: "rename", schema: current });
                }}
              >
                Rename
              </MenuItem>
              <MenuItem
                danger
                onSelect={() => {
                  closeMenu();
                  void startDrop(current);
                }}
              >
                Drop
              </MenuItem>
            </>
          )}
        </Menu>
      )}
      {open?.kind === "create" && (
        <NameDialog
          title="New Schema"
          text="Create a new schema in the current database."
          placeholder="Schema name"
          action="Create"
          send={(name) => api.createSchema(connectionId, name)}
          onDone={done}
          onCancel={close}
        />
      )}
      {open?.kind === "rename" && (
        <NameDialog
          title={`Rename ${open.schema}`}
          text="Enter the new name for this schema."
          placeholder="New name"
          action="Rename"
          send={(name) => api.renameSchema(connectionId, open.schema, name)}
          onDone={done}
          onCancel={close}
        />
      )}
      {open?.kind === "drop" && (
        <DropSchemaDialogs
          connectionId={connectionId}
          schema={open.schema}
          dependents={open.dependents}
          onDone={done}
          onCancel={close}
        />
      )}
    </div>
  );
}
