import { applyNodeChanges, type NodeChange } from "@xyflow/react";
import { create } from "zustand";
import * as api from "../api";
import { errorText } from "../shell/errorText";
import { boxShape, buildDiagramInSlices, placeNodesInSlices, type DiagramEdge, type DiagramNode } from "./diagramModel";
import { withoutPicked } from "./flowHandover";
import { afterNextPaint } from "./frames";
import { graphInPages } from "./graphPages";
import { runLayout } from "./layoutRunner";
import { NewestReply } from "../stores/workspaceStore";
import { FALLBACK_ASPECT } from "./rowWrap";

/** Above this many tables the user is asked before the diagram is replaced. */
export const LARGE_SCHEMA_TABLES = 200;

/** What a diagram is drawn for; a reply for any other is dropped. */
export interface DiagramKey {
  connectionId: string;
  database: string | null;
  schema: string | null;
}

export interface DiagramState {
  loading: boolean;
  loadError: string | null;
  nodes: DiagramNode[];
  edges: DiagramEdge[];
  tableCount: number;
  /** The schema the shown diagram (or its emptiness) belongs to. */
  loadedSchema: string | null;
  selectedEdgeId: string | null;
  /** Set while the user is asked whether to draw a large schema. */
  largeSchema: { count: number; answer: (proceed: boolean) => void } | null;
  /**
   * Every box and line drawn in full, in view or not: while the entire schema is rendered into
   * an image. Otherwise only what is in view is drawn, and drawn plain when far out.
   */
  drawingAll: boolean;

  load: (key: DiagramKey) => Promise<void>;
  reload: () => Promise<void>;
  toggleEdge: (edgeId: string) => void;
  clearSelection: () => void;
  toggleCollapsed: (nodeId: string) => void;
  applyNodeChanges: (changes: NodeChange[]) => void;
  setDrawingAll: (all: boolean) => void;
  reset: () => void;
}

const INITIAL = {
  loading: true,
  loadError: null,
  nodes: [],
  edges: [],
  tableCount: 0,
  loadedSchema: null,
  selectedEdgeId: null,
  largeSchema: null,
  drawingAll: false,
} satisfies Partial<DiagramState>;

// Only the newest load lands, and reset drops every load under way.
const loads = new NewestReply();
let lastKey: DiagramKey | null = null;
// The layout under way, ended (its worker with it) when a newer load starts or the view goes.
let layoutUnderWay: AbortController | null = null;
function abandonLayout() {
  layoutUnderWay?.abort();
  layoutUnderWay = null;
}

export const diagramStore = create<DiagramState>()((set, get) => ({
  ...INITIAL,

  load: async (key) => {
    const current = loads.send();
    lastKey = key;
    abandonLayout();
    get().largeSchema?.answer(false);
    set({ loading: true, loadError: null, largeSchema: null });
    if (key.schema === null) return;
    const schema = key.schema;
    let graph;
    try {
      graph = await graphInPages((after, limit) => api.getSchemaGraph(key.connectionId, schema, { after, limit }), current);
    } catch (reason) {
      if (current()) set({ loading: false, loadError: errorText(reason) });
      return;
    }
    if (!graph || !current()) return;
    if (graph.tables.length === 0) {
      set({ loading: false, nodes: [], edges: [], tableCount: 0, loadedSchema: key.schema, selectedEdgeId: null });
      return;
    }
    if (graph.tables.length > LARGE_SCHEMA_TABLES) {
      const proceed = await new Promise<boolean>((answer) =>
        set({ largeSchema: { count: graph.tables.length, answer } }),
      );
      if (!current()) return;
      set({ largeSchema: null });
      if (!proceed) {
        set({ loading: false });
        return;
      }
    }
    const diagram = await buildDiagramInSlices(graph, afterNextPaint);
    if (!current()) return;
    let places;
    const layout = new AbortController();
    layoutUnderWay = layout;
    try {
      const aspect = window.innerHeight > 0 ? window.innerWidth / window.innerHeight : FALLBACK_ASPECT;
      places = await runLayout(diagram.layout, layout.signal, aspect);
    } catch (reason) {
      if (current() && !layout.signal.aborted) set({ loading: false, loadError: errorText(reason) });
      return;
    } finally {
      if (layoutUnderWay === layout) layoutUnderWay = null;
    }
    // The layout's reply took its frame to be read; the boxes are placed after it, and drawn
    // in a frame of their own.
    await afterNextPaint();
    if (!current()) return;
    const nodes = await placeNodesInSlices(diagram.nodes, places, afterNextPaint);
    if (!current()) return;
    await afterNextPaint();
    if (!current()) return;
    set({
      loading: false,
      nodes,
      edges: diagram.edges,
      tableCount: graph.tables.length,
      loadedSchema: key.schema,
      selectedEdgeId: null,
    });
  },

  reload: async () => {
    set({ selectedEdgeId: null });
    if (lastKey) await get().load(lastKey);
  },

  toggleEdge: (edgeId) =>
    set((state) => ({ selectedEdgeId: state.selectedEdgeId === edgeId ? null : edgeId })),
  // The flow unpicks the boxes it holds; far out it holds none, and the picked boxes are the store's.
  clearSelection: () => set((state) => ({ selectedEdgeId: null, nodes: withoutPicked(state.nodes) })),
  toggleCollapsed: (nodeId) =>
    set((state) => ({
      nodes: state.nodes.map((node) => {
        if (node.id !== nodeId) return node;
        const collapsed = !node.data.collapsed;
        return { ...node, data: { ...node.data, collapsed }, ...boxShape(node.data.table, collapsed) };
      }),
    })),
  setDrawingAll: (all) => set({ drawingAll: all }),
  applyNodeChanges: (changes) =>
    set((state) => ({ nodes: applyNodeChanges(changes, state.nodes) as DiagramNode[] })),
  reset: () => {
    loads.drop();
    abandonLayout();
    lastKey = null;
    get().largeSchema?.answer(false);
    set({ ...INITIAL });
  },
}));
