import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import { centre, nearestBox, type Point } from "./dropTarget";

const FOLDER_SELECTOR = "[data-drop-folder-id]";

function folderBoxes(root: HTMLElement) {
  return [...root.querySelectorAll<HTMLElement>(FOLDER_SELECTOR)].map((element) => ({
    id: element.dataset.dropFolderId!,
    box: element.getBoundingClientRect(),
  }));
}

interface DragSession {
  id: string;
  ghost: HTMLElement;
  start: Point;
  cardCentre: Point;
  origin: DOMRect;
}

/**
 * Dragging a connection card by its grip: a copy follows the pointer, and on
 * release the folder card nearest to the dragged card's centre receives it.
 */
export function useConnectionDrag(
  root: React.RefObject<HTMLElement | null>,
  onDrop: (connectionId: string, folderId: string) => void,
) {
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const [targetId, setTargetId] = useState<string | null>(null);
  const session = useRef<DragSession | null>(null);
  const dropRef = useRef(onDrop);
  dropRef.current = onDrop;

  const targetFor = useCallback(
    (pointer: Point): string | null => {
      const s = session.current;
      if (!s || !root.current) return null;
      const dragged = { x: s.cardCentre.x + pointer.x - s.start.x, y: s.cardCentre.y + pointer.y - s.start.y };
      return nearestBox(dragged, folderBoxes(root.current));
    },
    [root],
  );

  const end = useCallback(() => {
    session.current?.ghost.remove();
    session.current = null;
    setDraggingId(null);
    setTargetId(null);
  }, []);

  useEffect(() => {
    if (draggingId === null) return;
    const onMove = (event: globalThis.MouseEvent) => {
      const s = session.current;
      if (!s) return;
      const dx = event.clientX - s.start.x;
      const dy = event.clientY - s.start.y;
      s.ghost.style.transform = `translate(${s.origin.left + dx}px, ${s.origin.top + dy}px)`;
      setTargetId(targetFor({ x: event.clientX, y: event.clientY }));
    };
    const onUp = (event: globalThis.MouseEvent) => {
      const s = session.current;
      const folderId = targetFor({ x: event.clientX, y: event.clientY });
      end();
      if (s && folderId) dropRef.current(s.id, folderId);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") end();
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      window.removeEventListener("keydown", onKey);
    };
  }, [draggingId, targetFor, end]);

  useEffect(() => end, [end]);

  const startDrag = useCallback((event: MouseEvent, connectionId: string) => {
    const card = (event.currentTarget as HTMLElement).closest<HTMLElement>("[data-connection-id]");
    if (!card) return;
    event.preventDefault();
    const origin = card.getBoundingClientRect();
    const ghost = card.cloneNode(true) as HTMLElement;
    ghost.classList.add("home-card--ghost");
    ghost.removeAttribute("data-connection-id");
    ghost.setAttribute("aria-hidden", "true");
    Object.assign(ghost.style, {
      width: `${origin.width}px`,
      height: `${origin.height}px`,
      transform: `translate(${origin.left}px, ${origin.top}px)`,
    });
    document.body.appendChild(ghost);
    session.current = {
      id: connectionId,
      ghost,
      start: { x: event.clientX, y: event.clientY },
      cardCentre: centre(origin),
      origin,
    };
    setDraggingId(connectionId);
  }, []);

  return { draggingId, targetId, startDrag };
}
