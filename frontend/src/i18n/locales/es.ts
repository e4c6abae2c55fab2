import type { Catalogue } from '../catalogue';

export const es: Catalogue = {
  common: {
    actions: {
      save: 'Guardar',
      cancel: 'Cancelar',
      remove: 'Quitar',
    },
  },
  nav: {
    projects: {
      title: 'Proyectos',
    },
    history: {
      title: 'Historial',
    },
  },
  settings: {
    page: {
      title: 'Configuración',
    },
  },
  runs: {
    title: 'Ejecuciones',
  },
  session: {
    live: {
      title: 'Espacio de trabajo',
    },
  },
  inspector: {
    viewer: {
      invalid: 'Enlace de visor no válido.',
      close: 'Cerrar visor',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: 'Cuadernos',
    },
    files: {
      title: 'Archivos',
    },
    skills: {
      title: 'Habilidades',
    },
    notFound: {
      title: '404 — No encontrado',
      hint: 'Esta página no existe.',
      backLink: 'Volver al espacio de trabajo',
    },
    agents: {
      title: 'Agentes',
    },
  },
};
