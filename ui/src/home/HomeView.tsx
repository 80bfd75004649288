import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Connection, Folder } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { settingsStore } from "../stores/settingsStore";
import { LazyConnectionEditDialog } from "../frame/views";
import { viewStore } from "../stores/viewStore";
import { ConfirmDialog } from "../widgets/ConfirmDialog";
import { Breadcrumb } from "./Breadcrumb";
import { CardGrid } from "./CardGrid";
import { confirmationText, performDelete, type PendingDelete } from "./deletion";
import { FolderDialog, type FolderDialogMode } from "./FolderDialog";
import { currentFolder, folderCounts, homeGrid, selectAllIds } from "./homeGrid";
import { MoveDialog } from "./MoveDialog";
import { RecentStrip } from "./RecentStrip";
import { useScrollerRef } from "./scrollerRef";
import { SearchBox } from "./SearchBox";
import { Toolbar } from "./Toolbar";
import { useConnectionDrag } from "./useConnectionDrag";
import "./home.css";

type OpenDialog =
  | { kind: "folder"; mode: FolderDialogMode }
  | { kind: "move" }
  | { kind: "edit-connection"; connection: Connection }
  | null;

const ignore = () => {};

/** Opens a saved connection in the database viewer. */
function openConnection(connection: Connection) {
  void catalogStore.getState().recordRecent(connection.id);
  const view = viewStore.getState();
  view.setActiveConnectionId(connection.id);
  view.setActiveView("db-viewer");
}

/** The start view: search, toolbar, recent strip and the folder grid. */
export function HomeView() {
  const connections = catalogStore((state) => state.connections);
  const folders = catalogStore((state) => state.folders);
  const tags = catalogStore((state) => state.tags);
  const recent = catalogStore((state) => state.recent);
  const loaded = catalogStore((state) => state.loaded);
  const searchQuery = viewStore((state) => state.searchQuery);
  const activeFolderId = viewStore((state) => state.activeFolderId);
  const activeTagIds = viewStore((state) => state.activeTagIds);
  const activeDbTypes = viewStore((state) => state.activeDbTypes);
  const activeEnvironment = viewStore((state) => state.activeEnvironment);
  const confirmBeforeDelete = settingsStore((state) => state.settings?.confirm_before_delete ?? true);

  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [pending, setPending] = useState<PendingDelete | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const scroller = useScrollerRef();

  useEffect(() => {
    void catalogStore.getState().loadRecent();
  }, []);

  // A folder that disappeared (deleted here or elsewhere) sends the view to the top.
  const seenFolders = useRef(folders);
  useEffect(() => {
    if (seenFolders.current === folders) return;
    seenFolders.current = folders;
    const { activeFolderId: id, setActiveFolderId } = viewStore.getState();
    if (id !== null && !folders.some((folder) => folder.id === id)) setActiveFolderId(null);
  }, [folders]);

  const input = { connections, folders, tags, searchQuery, activeFolderId, activeTagIds, activeDbTypes, activeEnvironment };
  const grid = useMemo(
    () => homeGrid(input),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [connections, folders, tags, searchQuery, activeFolderId, activeTagIds, activeDbTypes, activeEnvironment],
  );
  const counts = useMemo(() => folderCounts(folders, connections), [folders, connections]);
  const tagsById = useMemo(() => new Map(tags.map((tag) => [tag.id, tag])), [tags]);

  const onDrop = useCallback((connectionId: string, folderId: string) => {
    void catalogStore.getState().moveConnection(connectionId, folderId).catch(ignore);
  }, []);
  const drag = useConnectionDrag(root, onDrop);

  const requestDelete = useCallback(
    (what: PendingDelete) => {
      if (confirmBeforeDelete) setPending(what);
      else void performDelete(what);
    },
    [confirmBeforeDelete],
  );
  const deleteConnection = useCallback(
    (connection: Connection) => requestDelete({ kind: "connection", connection }),
    [requestDelete],
  );
  const deleteFolder = useCallback((folder: Folder) => requestDelete({ kind: "folder", folder }), [requestDelete]);
  const editConnection = useCallback(
    (connection: Connection) => setDialog({ kind: "edit-connection", connection }),
    [],
  );
  const enterFolder = useCallback((id: string) => viewStore.getState().setActiveFolderId(id), []);
  const toggleSelect = useCallback((id: string) => viewStore.getState().toggleItemSelection(id), []);
  const toggleTag = useCallback((id: string) => viewStore.getState().toggleTag(id), []);
  const closeDialog = useCallback(() => setDialog(null), []);

  const showRecent = activeFolderId === null && searchQuery === "" && recent.length > 0;
  const parentForNew = currentFolder(folders, activeFolderId);

  return (
    <div className="home" ref={root}>
      <div className="home__scroll" ref={scroller.ref}>
        <div className="home__inner">
          <SearchBox />
          <h1 className="home__heading">Saved Connections</h1>
          <Toolbar
            onNewFolder={() => setDialog({ kind: "folder", mode: { kind: "new", parent: parentForNew } })}
            onMove={() => setDialog({ kind: "move" })}
            onSelectAll={() => viewStore.getState().selectAllItems(selectAllIds(input))}
            onDeleteSelection={() =>
              requestDelete({ kind: "selected", count: viewStore.getState().selectedItemIds.length })
            }
          />
          {showRecent && <RecentStrip recent={recent} onOpen={openConnection} />}
          <Breadcrumb
            searchMode={grid.searchMode}
            folders={folders}
            current={grid.current}
            onEdit={(folder) => setDialog({ kind: "folder", mode: { kind: "edit", folder } })}
            onDelete={deleteFolder}
          />
          {!loaded ? (
            // Until the catalog first answers, an empty list means nothing yet.
            <div className="home__pending" aria-busy="true" />
          ) : grid.emptyText !== null ? (
            <div className="home__empty">{grid.emptyText}</div>
          ) : (
            <CardGrid
              scroller={scroller}
              folderCards={grid.folderCards}
              connectionCards={grid.connectionCards}
              counts={counts}
              tagsById={tagsById}
              draggingId={drag.draggingId}
              dropTargetId={drag.targetId}
              onEnterFolder={enterFolder}
              onToggleSelect={toggleSelect}
              onToggleTag={toggleTag}
              onOpen={openConnection}
              onDragStart={drag.startDrag}
              onEdit={editConnection}
              onDelete={deleteConnection}
            />
          )}
        </div>
      </div>

      {dialog?.kind === "folder" && <FolderDialog mode={dialog.mode} onClose={closeDialog} />}
      {dialog?.kind === "move" && <MoveDialog onClose={closeDialog} />}
      {dialog?.kind === "edit-connection" && (
        <Suspense fallback={null}>
          <LazyConnectionEditDialog.View
            connection={dialog.connection}
            open
            onClose={closeDialog}
            onSaved={() => {}}
          />
        </Suspense>
      )}
      {pending && (
        <ConfirmDialog
          {...confirmationText(pending)}
          confirmLabel="Delete"
          onCancel={() => setPending(null)}
          onConfirm={() => {
            const what = pending;
            setPending(null);
            void performDelete(what);
          }}
        />
      )}
    </div>
  );
}
