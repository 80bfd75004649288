import type { Folder } from "../api/types";
import { folderPath } from "../stores/catalog";
import { viewStore } from "../stores/viewStore";
import { ChevronRightIcon, EditIcon, SearchIcon, TrashIcon, XIcon } from "../widgets/icons";
import { clearAllFilters } from "./FiltersMenu";

export interface BreadcrumbProps {
  searchMode: boolean;
  folders: readonly Folder[];
  current: Folder | null;
  onEdit: (folder: Folder) => void;
  onDelete: (folder: Folder) => void;
}

function goTo(folderId: string | null) {
  const view = viewStore.getState();
  view.clearSelection();
  view.setActiveFolderId(folderId);
}

/** Where the grid is: search results, or the path down to the current folder. */
export function Breadcrumb({ searchMode, folders, current, onEdit, onDelete }: BreadcrumbProps) {
  if (searchMode) {
    return (
      <div className="home-breadcrumb">
        <div className="home-breadcrumb__path">
          <SearchIcon size="0.95rem" />
          <span className="home-breadcrumb__current">Showing Search Results</span>
        </div>
        <button type="button" className="btn btn--ghost btn--small" aria-label="Clear search" onClick={clearAllFilters}>
          <XIcon size="0.9rem" />
          <span>Clear</span>
        </button>
      </div>
    );
  }
  const path = current ? folderPath(folders, current.id) : [];
  return (
    <div className="home-breadcrumb">
      <nav className="home-breadcrumb__path" aria-label="Folder path">
        <button
          type="button"
          className={path.length === 0 ? "home-breadcrumb__item home-breadcrumb__item--current" : "home-breadcrumb__item"}
          onClick={() => goTo(null)}
        >
          All Connections
        </button>
        {path.map((folder, index) => (
          <span key={folder.id} className="home-breadcrumb__step">
            <ChevronRightIcon size="0.85rem" className="home-breadcrumb__sep" />
            <button
              type="button"
              className={
                index === path.length - 1 ? "home-breadcrumb__item home-breadcrumb__item--current" : "home-breadcrumb__item"
              }
              onClick={() => goTo(folder.id)}
            >
              {folder.name}
            </button>
          </span>
        ))}
      </nav>
      {current && (
        <div className="home-breadcrumb__actions">
          <button type="button" className="btn btn--ghost btn--small" onClick={() => onEdit(current)}>
            <EditIcon size="0.9rem" />
            <span>Edit</span>
          </button>
          <button type="button" className="btn btn--ghost btn--small btn--danger-text" onClick={() => onDelete(current)}>
            <TrashIcon size="0.9rem" />
            <span>Delete</span>
          </button>
        </div>
      )}
    </div>
  );
}
