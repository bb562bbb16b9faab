# include
}